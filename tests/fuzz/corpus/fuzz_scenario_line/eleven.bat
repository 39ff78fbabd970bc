kalmora "A.bat" "/home/edi/P.ini" "IN.for" "OUT.for" "*.x12" "X.fil" "AUTO" "@" "@" "Orders" ""
