// Device layers started once for a whole test program and stopped after its last test, the
// last started first: starting the camera layer starts the RTSP library's 16 threads, too
// costly per test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace vs::test {

class LayerEnvironment : public ::testing::Environment {
public:
    // Each layer's init (which must return 0) and uninit, in the order they start.
    using Layer = std::pair<int (*)(), int (*)()>;
    explicit LayerEnvironment(std::initializer_list<Layer> layers) : layers_(layers) {}

    void SetUp() override
    {
        for (const Layer& layer : layers_)
            ASSERT_EQ(0, layer.first());
    }
    void TearDown() override
    {
        for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
            it->second();
    }

private:
    std::vector<Layer> layers_;
};

}  // namespace vs::test
