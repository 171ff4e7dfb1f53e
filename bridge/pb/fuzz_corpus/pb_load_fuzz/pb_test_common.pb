
q
pb_test_common.protopbtest.common"#
Point
x (Rx
y (Ry*%
Color
RED	
GREEN
BLUE