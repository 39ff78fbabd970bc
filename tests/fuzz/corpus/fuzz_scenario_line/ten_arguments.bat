/home/k/kalmora "A.bat" "P.ini" "XMLMAPPER" "" "ADOINS|q.sql" "" "ADOTRG|AUTO|" "src.lik" "tgt.lik" "Name"
