// Dropped files handed to the root window, and the text of a forwarded command line.
#include "../controlbase/RootWindowSupport.h"

#include "framework/window/WindowTransfers.h"

#include <gtest/gtest.h>

namespace
{

using namespace RootWindowTest;
using VX::LRootWindow;
using VX::LRootWindowDropTarget;
using VX::RCPtr;

// The probes log each question and drop with the number of files, so the event text shows which
// control was asked, how often and with how many paths.
TEST(WindowDropTargetTest, ADragReachesTheControlUnderItAndOnlyATakenDropCounts)
{
    Events().clear();
    FakeWindow services;
    FakeApplication application;
    VX::RootWindowApplication::Scoped installed{application};
    RCPtr<LRootWindow> window = LRootWindow::Create(VX::Testing::LRecordingRenderer::Create(), &services);
    RCPtr<Probe> root = MakeProbe(nullptr, "root", 0, 0, 200, 100);
    RCPtr<Probe> taker = MakeProbe(root.Get(), "taker", 100, 10, 60, 40);
    taker->acceptsFiles = true;
    ASSERT_EQ(window->SetRootControl(root), S_OK);
    Events().clear();

    LRootWindowDropTarget target([&] { return window; });
    // A path of more than 300 characters with two-byte and three-byte UTF-8 sequences, so neither
    // length nor encoding may stop the drag.
    const std::string longPath = "/home/user/" + std::string(300, 'x') + " \xC3\xA9\xE2\x82\xAC.k2p";
    target.OnDragEnter({longPath, "/tmp/b.k2p"});
    EXPECT_FALSE(target.OnDragOver({10, 10})) << "the root takes no files";
    // The taker covers x 100 to 160 and y 10 to 50, so (120, 20) hits it while (10, 10) hits only
    // the root.
    EXPECT_TRUE(target.OnDragOver({120, 20}));
    EXPECT_TRUE(target.OnDrop({120, 20}));
    EXPECT_EQ(TakeEvents(), "can accept root 2; can accept taker 2; drop taker 2");

    // Leaving forgets the drag: a drop without a new one goes nowhere.
    target.OnDragLeave();
    EXPECT_FALSE(window->GetDropTargetControl());
    EXPECT_FALSE(target.OnDrop({120, 20}));
    // Empty paths are not handed over: the root window holds no files.
    target.OnDragEnter({""});
    EXPECT_TRUE(target.OnDragOver({120, 20}));
    EXPECT_EQ(TakeEvents(), "can accept taker 0");

    // Without a root window nothing is taken.
    LRootWindowDropTarget orphan([] { return RCPtr<LRootWindow>(); });
    orphan.OnDragEnter({"/a"});
    EXPECT_FALSE(orphan.OnDragOver({120, 20}));
    EXPECT_FALSE(orphan.OnDrop({120, 20}));
    orphan.OnDragLeave();

    root = taker = nullptr;
    window = nullptr;
}

TEST(ForwardedCommandLineTest, TheTextUpToTheFirstNulOfTheRightIdentifier)
{
    using VX::Platform::CopyData;
    // Strings with a NUL inside are built with an explicit length, since a plain literal would end
    // there. For "a\0b" all 3 bytes are handed over and only "a" may come back.
    const struct
    {
        CopyData data;
        const wchar_t* text; // null: not a command line
    } cases[] = {
        {{0x465, std::string("editor -x \xC3\xA9\xE2\x82\xAC\0", 15)}, L"editor -x \u00e9\u20ac"},
        {{0x465, std::string("a\0b", 3)}, L"a"},
        {{0x465, "no terminator"}, L"no terminator"},
        {{0x465, ""}, L""},
        {{0x465, "bad \xFF byte"}, nullptr},
        {{0x466, "editor"}, nullptr},
    };
    for (const auto& c : cases)
    {
        const std::optional<VX::String> text = VX::ForwardedCommandLine(c.data);
        // The identifier is checked first because a null text has two uses in the table: with
        // 0x466 no text may be returned, while with 0x465 it marks the broken byte, where a text
        // is still expected and only its first four characters are compared.
        if (c.data.identifier != 0x465)
        {
            EXPECT_FALSE(text);
            continue;
        }
        ASSERT_TRUE(text);
        if (c.text)
            EXPECT_TRUE(*text == c.text) << Utf8(*text);
        else
            EXPECT_EQ(Utf8(*text).substr(0, 4), "bad ") << "a broken byte does not lose the text before it";
    }
}

} // namespace
