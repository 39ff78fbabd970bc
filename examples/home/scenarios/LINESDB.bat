kalmora "LINESDB.bat" "partners/WAREHOUSE.ini" "X12_850.for" "PO_LINES.for" "processed/*.x12.*" "X12_850_LINES.fil" "out/DBT_LINESDB.out" "@" "PO_LINES.lik" "LINESDB" ""
