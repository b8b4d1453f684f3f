// Precompiled for every GoogleTest program: the framework and the standard headers most
// tests include. Each test still includes what it uses; this only saves parsing them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
