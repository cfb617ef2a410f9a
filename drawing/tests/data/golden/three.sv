Vyr System Variable File
v1.00
2
2
 Results for frame 1
    Value      #   Description
    0         1
    0         2
 Results for frame 2
    Value      #   Description
    0.7       1
    0.4       2
