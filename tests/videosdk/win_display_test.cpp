// QWinDisplay's rules over a scripted renderer: the result codes, the one retry of a
// failed draw, Close releasing the renderer and a later Display drawing without Init.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "qwindisplay.h"
#include "videorenderer.h"

namespace {

// Records every call and answers draws from a script (1 once the script runs out).
class ScriptedRenderer : public VideoRenderer {
public:
    ScriptedRenderer(std::vector<std::string> *calls, std::deque<int> draws, int init = 1)
        : m_calls(calls), m_draws(std::move(draws)), m_init(init) {}
    // This entry goes into the caller's vector, so a test must declare that vector before the
    // display that owns the renderer, or it would be gone by the time this runs.
    ~ScriptedRenderer() override { m_calls->push_back("destroyed"); }
    int Init(uintptr_t hWnd, int width, int height, int flag) override {
        m_calls->push_back("Init " + std::to_string(hWnd) + " " + std::to_string(width) + "x" +
                           std::to_string(height) + " flag " + std::to_string(flag));
        return m_init;
    }
    void Uninit() override { m_calls->push_back("Uninit"); }
    int DrawYuv420(void *, const unsigned char *Y, const unsigned char *U, const unsigned char *V, int strideY,
                   int strideU, int strideV) override {
        // The text gains a suffix when a plane pointer arrives in the wrong place, so one string
        // comparison in a test checks all three planes and all three strides.
        m_calls->push_back("Draw " + std::to_string(strideY) + "/" + std::to_string(strideU) + "/" +
                           std::to_string(strideV) + (Y == kY && U == kU && V == kV ? "" : " wrong planes"));
        if (m_draws.empty()) return 1;
        int result = m_draws.front();
        m_draws.pop_front();
        return result;
    }

    // One byte each is enough, as the planes are compared by address and never read.
    static unsigned char kY[1], kU[1], kV[1];

private:
    std::vector<std::string> *m_calls;
    std::deque<int> m_draws;
    int m_init;
};
unsigned char ScriptedRenderer::kY[1], ScriptedRenderer::kU[1], ScriptedRenderer::kV[1];

tDisplayFrame Frame() {
    tDisplayFrame f{};
    f.planeY = ScriptedRenderer::kY;
    f.planeU = ScriptedRenderer::kU;
    f.planeV = ScriptedRenderer::kV;
    // Three different strides, so a swapped pair shows in the recorded text: U and V exchanged
    // would give 1984/1001/1000.
    f.strideY = 1984;
    f.strideU = 1000;
    f.strideV = 1001;
    return f;
}

TEST(WinDisplay, InitReportsTheRenderersOutcome) {
    // The two layers report differently: the renderer's 1 for success becomes the display's 0, and
    // its 0 for failure becomes -1.
    struct Case {
        int rendererResult, want;
    } cases[] = {{1, 0}, {0, -1}};
    for (const Case &c : cases) {
        std::vector<std::string> calls;
        QWinDisplay display(new ScriptedRenderer(&calls, {}, c.rendererResult));
        EXPECT_EQ(display.Init(WId(0x400007), 1920, 1080), c.want);
        // 0x400007 is 4194311 in decimal. Only the first call is compared, so whatever follows
        // Init is left open here.
        EXPECT_EQ(calls.front(), "Init 4194311 1920x1080 flag 1");
    }
}

TEST(WinDisplay, AFailedDrawIsTriedOnceMore) {
    // The leftover 1 in the last script would turn a third attempt into a success, so -1 together
    // with a count of 2 shows that the display gives up after two draws.
    struct Case {
        const char *name;
        std::deque<int> draws;
        int want;
        size_t drawCalls;
    } cases[] = {
        {"first draw succeeds", {1}, 0, 1},
        {"first fails, second succeeds", {0, 1}, 0, 2},
        {"both fail", {0, 0, 1}, -1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        QWinDisplay display(new ScriptedRenderer(&calls, c.draws));
        tDisplayFrame frame = Frame();
        EXPECT_EQ(display.Display(&frame), c.want);
        // Comparing the whole list also rules out an Init or Uninit between the two attempts.
        EXPECT_EQ(calls, std::vector<std::string>(c.drawCalls, "Draw 1984/1000/1001"));
    }
}

// Close releases the renderer; the next picture goes straight to it (which sets itself
// up again from what it remembers) without an Init from the display.
TEST(WinDisplay, CloseThenDisplayDrawsWithoutInit) {
    std::vector<std::string> calls;
    QWinDisplay display(new ScriptedRenderer(&calls, {}));
    tDisplayFrame frame = Frame();
    EXPECT_EQ(display.Init(WId(7), 640, 360), 0);
    EXPECT_EQ(display.Close(), 0);
    EXPECT_EQ(display.Display(&frame), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"Init 7 640x360 flag 1", "Uninit", "Draw 1984/1000/1001"}));
}

TEST(WinDisplay, DestructionReleasesThenDeletesTheRenderer) {
    std::vector<std::string> calls;
    // Deleted at once, so that the calls its destructor makes can be read afterwards.
    delete new QWinDisplay(new ScriptedRenderer(&calls, {}));
    EXPECT_EQ(calls, (std::vector<std::string>{"Uninit", "destroyed"}));
}

TEST(WinDisplay, WithoutRendererNothingIsDrawn) {
    QWinDisplay display(nullptr);
    tDisplayFrame frame = Frame();
    EXPECT_EQ(display.Init(WId(7), 640, 360), -1);
    EXPECT_EQ(display.Display(&frame), -1);
    // Close has nothing to release and still reports 0, while Init and Display fail without a
    // renderer.
    EXPECT_EQ(display.Close(), 0);
}

}  // namespace
