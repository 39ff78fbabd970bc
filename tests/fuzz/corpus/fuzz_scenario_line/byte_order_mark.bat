kalmora "A.bat" "P.ini" "a b.for" "" "" "" "" "@" "@" "" ""
