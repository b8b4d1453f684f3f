#include <gtest/gtest.h>
TEST(OnvifUtil, Placeholder) {}
