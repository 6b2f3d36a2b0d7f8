// GoogleTest, for the test programs and their helpers.
#include <gtest/gtest.h>
