Vyr System Variable File
v1.00
2
3
 Results for frame 1
    Value      #   Description
    0.5       1
    0         2
    0         3
 Results for frame 2
    Value      #   Description
    1         1
    0         2
    0         3
FRAME_RATE: 60.000000
