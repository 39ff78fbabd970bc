kalmora "ORDERS850.bat" "partners/BUYERCO.ini" "X12_850.for" "FLAT_PO.for" "*.x12" "X12_850_FLAT.fil" "AUTO" "@" "@" "ORDERS850" "scenarios/LINESDB.bat"
