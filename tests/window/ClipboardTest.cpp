// The application's clipboard object over the in-memory system clipboard: what it places, when
// it reads the system again, how it reacts to other programs, and where edit requests go.
#include "framework/controlbase/LControl.h"
#include "framework/controls/Clipboard.h"
#include "framework/core/NotificationCenter.h"
#include "platform/Clipboard.h"
#include "platform/testing/MemoryClipboard.h"

#include <gtest/gtest.h>

namespace
{

using namespace VX;
using VX::Platform::Testing::MemoryClipboard;

// Returned as the base type that SetContent and GetContent deal in, so tests can compare the two
// pointers directly.
ConstRCPtr<LRefCountedObject> Text(const wchar_t* text)
{
    return LClipboardText::Create(String(text));
}

String TextOf(const ConstRCPtr<LRefCountedObject>& object)
{
    // An object of another type, or none, fails the cast and gives a marker string, so a wrong
    // content shows up in the failure message instead of being dereferenced.
    const auto* text = dynamic_cast<const LClipboardText*>(object.Get());
    return text ? String(*text) : String(L"<not text>");
}

class ClipboardTest : public ::testing::Test
{
protected:
    // The test keeps its own reference to the system clipboard so that it can act as the other
    // programs. It must stay declared before m_clipboard, whose initialiser uses it.
    std::shared_ptr<MemoryClipboard> m_system = std::make_shared<MemoryClipboard>();
    RCPtr<LClipboard> m_clipboard = LClipboard::Create(m_system);
};

TEST_F(ClipboardTest, TextIsPlacedAsUtf8AndTheProgramsObjectComesBackWithoutARead)
{
    // The three characters outside ASCII take two, three and four bytes in UTF-8, so each longer
    // encoding length is covered.
    const ConstRCPtr<LRefCountedObject> copied = Text(L"Pad 1 \u00e9\u20ac \U0001F3B9");
    EXPECT_EQ(m_clipboard->SetContent(copied), 0);
    EXPECT_EQ(m_system->GetOwner(), MemoryClipboard::Owner::Program);
    EXPECT_EQ(m_system->GetStoredText(), "Pad 1 \xC3\xA9\xE2\x82\xAC \xF0\x9F\x8E\xB9");
    // Compares addresses: the very object that was set must come back, not an equal one rebuilt
    // from the system's text. The read count of 0 below confirms it.
    EXPECT_EQ(m_clipboard->GetContent().Get(), copied.Get());
    EXPECT_EQ(m_system->GetReadCount(), 0);
}

TEST_F(ClipboardTest, ContentSequenceAndOwnership)
{
    // Each step acts, then reads the content: the expected text ("" for none, "<object>" for the
    // program's own non-text object) and how many reads of the system it has taken so far.
    const ConstRCPtr<LRefCountedObject> object = RCPtr<LHolder<int>>::New(7);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        const wchar_t* content;
        int reads;
    };
    // All steps run on one clipboard and reads is a running total, so a step that is added, moved
    // or removed shifts the counts after it. Taking "theirs" raises the total from 1 to 2, an
    // emptied clipboard has nothing to ask for and leaves it at 2, and the silent owner costs one
    // read, 3, whose empty result is then remembered.
    const Step steps[] = {
        {"empty system clipboard", [] {}, L"", 0},
        {"another program copies", [&] { m_system->OtherCopiesText("from elsewhere"); }, L"from elsewhere", 1},
        {"reading again does not ask", [] {}, L"from elsewhere", 1},
        {"the program copies after it", [&] { EXPECT_EQ(m_clipboard->SetContent(Text(L"mine")), 0); }, L"mine", 1},
        {"a non-text object leaves no text", [&] { EXPECT_EQ(m_clipboard->SetContent(object), 0); }, L"<object>", 1},
        {"the marker keeps the object", [&] { EXPECT_FALSE(m_system->GetStoredText()); }, L"<object>", 1},
        {"taken by another: the loss empties the cache", [&] { m_system->OtherCopiesText("theirs"); }, L"theirs", 2},
        {"another empties the clipboard", [&] { m_system->OtherEmpties(); }, L"", 2},
        {"an owner that never answers", [&] { m_system->OtherTakesWithoutAnswering(); }, L"", 3},
        {"and is not asked again", [] {}, L"", 3},
        {"a failed write", [&] {
             // The other program's text is still on the system after the refused write, so the
             // next read must fetch it, the fourth, and must not return the object that was never
             // placed.
             m_system->OtherCopiesText("still theirs");
             m_system->FailNextWrites(1);
             EXPECT_EQ(m_clipboard->SetContent(Text(L"lost")), E_FAIL);
         }, L"still theirs", 4},
    };
    for (const Step& step : steps)
    {
        step.act();
        const ConstRCPtr<LRefCountedObject> content = m_clipboard->GetContent();
        const String expected(step.content);
        // The program's object is compared by address because it has no text, and an empty
        // expectation means a null content, not an empty text object.
        if (expected == L"<object>")
            EXPECT_EQ(content.Get(), object.Get()) << step.what;
        else if (expected.GetLength() == 0)
            EXPECT_FALSE(content) << step.what;
        else
            EXPECT_TRUE(TextOf(content) == expected) << step.what << ": " << TextOf(content).ToNarrow().GetText();
        // Checked after GetContent, so the count includes the read this step may have caused.
        EXPECT_EQ(m_system->GetReadCount(), step.reads) << step.what;
    }
}

TEST_F(ClipboardTest, LosingTheClipboardEmptiesTheProgramsContentOnly)
{
    ASSERT_EQ(m_clipboard->SetContent(Text(L"mine")), 0);
    // The sequence number changes with a write to the system, so an equal number afterwards shows
    // that setting null wrote nothing.
    const std::uint32_t before = m_system->GetSequenceNumber();
    EXPECT_EQ(m_clipboard->SetContent(nullptr), 0);
    EXPECT_EQ(m_system->GetSequenceNumber(), before) << "emptying the content leaves the system alone";
    EXPECT_EQ(m_system->GetStoredText(), "mine");

    // Without a system clipboard the content is still kept, and the write reported.
    ASSERT_FALSE(VX::Platform::GetClipboard());
    // Created without a system clipboard of its own, which is why the test first makes sure that
    // the platform has none either. Unlike a failed write to an existing clipboard, this failure
    // keeps the object as content.
    RCPtr<LClipboard> alone = LClipboard::Create();
    const ConstRCPtr<LRefCountedObject> text = Text(L"x");
    EXPECT_EQ(alone->SetContent(text), E_FAIL);
    EXPECT_EQ(alone->GetContent().Get(), text.Get());
}

// A system clipboard that reports the program's own write as a loss while it writes.
class ReentrantClipboard final : public VX::Platform::IClipboard
{
public:
    bool SetText(std::string_view) override
    {
        // Calls the handler from inside the write, before SetContent has had its result, which is
        // the moment the test is about.
        if (lost)
            lost();
        return true;
    }
    bool SetPrivateMarker() override { return true; }
    // The number stays constant and no text is ever offered, so the content can only come from the
    // object that LClipboard itself keeps.
    std::uint32_t GetSequenceNumber() override { return 5; }
    bool HasPrivateMarker() override { return false; }
    bool HasText() override { return false; }
    std::optional<std::string> GetText() override { return std::nullopt; }
    void SetOwnershipLostHandler(std::function<void()> handler) override { lost = std::move(handler); }
    std::function<void()> lost;
};

TEST(ClipboardBusyTest, ALossReportedDuringTheProgramsOwnWriteIsSwallowed)
{
    auto system = std::make_shared<ReentrantClipboard>();
    RCPtr<LClipboard> clipboard = LClipboard::Create(system);
    const ConstRCPtr<LRefCountedObject> text = Text(L"kept");
    // If the reported loss were acted upon, it would empty the content, and GetContent would find
    // nothing on this system to replace it.
    EXPECT_EQ(clipboard->SetContent(text), 0);
    EXPECT_EQ(clipboard->GetContent().Get(), text.Get());
    // The test still holds the system, which therefore outlives the clipboard object. A handler
    // left behind could be called for an object that is gone.
    clipboard = nullptr;
    EXPECT_FALSE(system->lost) << "the clipboard object takes its handler with it";
}

struct RecordingTarget : IEditTarget
{
    // One code at a time can be refused, so a test can tell an edit that was refused from one that
    // never arrived.
    bool CanPerformEdit(std::int32_t code) override { return code != refused; }
    VXRESULT PerformEdit(std::int32_t code) override
    {
        performed.push_back(code);
        // The result depends on the code, so a caller can see that the target's own answer was
        // passed on and not replaced by a general success.
        return 40 + code;
    }
    std::int32_t refused = -1;
    std::vector<std::int32_t> performed;
};

TEST_F(ClipboardTest, EditRequestsReachTheFocusedEditTarget)
{
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetDefaultCenter();
    RCPtr<RecordingTarget> target = RCPtr<RecordingTarget>::New();
    target->refused = kEditDelete;
    RCPtr<IEditTarget> focused = target;
    // The finder captures the variable by reference, so assigning focused later moves the focus
    // without setting a new finder.
    m_clipboard->SetEditTargetFinder([&] { return focused; });

    // Before Initialize nothing listens.
    center->SendNotification(LNotification::Create(NID_EDIT_COPY_REQ));
    EXPECT_TRUE(target->performed.empty());
    // Initialize is what connects the clipboard to the edit requests; the copy request sent above
    // reached nobody.
    ASSERT_EQ(m_clipboard->Initialize(), 0);
    EXPECT_TRUE(m_clipboard->IsInitialized());
    // With no target a request must pass without effect, and a direct call answers 1 instead of a
    // target's result.
    focused = nullptr;
    center->SendNotification(LNotification::Create(NID_EDIT_COPY_REQ));
    EXPECT_EQ(m_clipboard->PerformEditOnFocusedControl(kEditCut), 1) << "no focused target";
    EXPECT_FALSE(m_clipboard->CanPerformEditOnFocusedControl(kEditCut));

    focused = target;
    for (const wchar_t* name : {NID_EDIT_CUT_REQ, NID_EDIT_COPY_REQ, NID_EDIT_PASTE_REQ, NID_EDIT_DELETE_REQ})
        center->SendNotification(LNotification::Create(name));
    // The exact list also shows that the two earlier copy requests, one before Initialize and one
    // without a focus, were not kept for later delivery.
    EXPECT_EQ(target->performed, (std::vector<std::int32_t>{kEditCut, kEditCopy, kEditPaste}))
        << "the delete the target refuses is not performed";
    // The target returns 40 plus the code, and paste is 3, so 43 must come through unchanged. A
    // refused edit gives 1, the same as having no target.
    EXPECT_EQ(m_clipboard->PerformEditOnFocusedControl(kEditPaste), 43);
    EXPECT_EQ(m_clipboard->PerformEditOnFocusedControl(kEditDelete), 1);
    EXPECT_TRUE(m_clipboard->CanPerformEditOnFocusedControl(kEditCopy));
    EXPECT_FALSE(m_clipboard->CanPerformEditOnFocusedControl(kEditDelete));
    // Ends the subscriptions made by Initialize on the default center, which does not belong to
    // this fixture.
    m_clipboard->UnregisterAll();
}

} // namespace

namespace
{

// A control that edits, and a plain child of it.
class EditingControl : public VX::LControl
{
public:
    using LControl::LControl;
    // This answer makes EditTargetOf choose the control; the plain LControl objects below do not
    // give it.
    bool IsEditTarget() override { return true; }
    bool CanPerformEdit(std::int32_t code) override { return code != VX::kEditDelete; }
    VXRESULT PerformEdit(std::int32_t code) override
    {
        performed.push_back(code);
        return 0;
    }
    std::vector<std::int32_t> performed;
};

TEST(ClipboardEditTargetTest, AFocusControlLeadsToTheEditTargetItNames)
{
    using namespace VX;
    const RCPtr<EditingControl> editor(new EditingControl(nullptr, String(L"editor")));
    // The child does not edit by itself. It is created with the editor as parent, and the focus on
    // it must lead there.
    const RCPtr<LControl> inner(new LControl(editor, String(L"inner")));
    const RCPtr<LControl> plain(new LControl(nullptr, String(L"plain")));

    // No focus at all and a focus with no editing control above it give the same null target.
    EXPECT_FALSE(LClipboard::EditTargetOf(nullptr));
    EXPECT_FALSE(LClipboard::EditTargetOf(plain));
    // Both passes must end at the same editor, so each adds one cut to its list and two are
    // expected after the loop.
    for (const RCPtr<LControl>& focus : {RCPtr<LControl>(editor), inner})
    {
        const RCPtr<IEditTarget> target = LClipboard::EditTargetOf(focus);
        ASSERT_TRUE(target);
        EXPECT_TRUE(target->CanPerformEdit(kEditPaste));
        EXPECT_FALSE(target->CanPerformEdit(kEditDelete));
        EXPECT_EQ(target->PerformEdit(kEditCut), 0);
    }
    EXPECT_EQ(editor->performed, (std::vector<std::int32_t>{kEditCut, kEditCut}));

    RCPtr<LClipboard> clipboard = LClipboard::Create(std::make_shared<VX::Platform::Testing::MemoryClipboard>());
    RCPtr<LControl> focus = inner;
    // Looks up the target anew at each request, so the change of focus to plain below takes effect
    // at once.
    clipboard->SetEditTargetFinder([&] { return LClipboard::EditTargetOf(focus); });
    EXPECT_EQ(clipboard->PerformEditOnFocusedControl(kEditCopy), 0);
    EXPECT_EQ(clipboard->PerformEditOnFocusedControl(kEditDelete), 1);
    focus = plain;
    EXPECT_EQ(clipboard->PerformEditOnFocusedControl(kEditCopy), 1);
    // Only the copy sent while inner had the focus was added: the refused delete and the copy sent
    // to plain left no trace.
    EXPECT_EQ(editor->performed, (std::vector<std::int32_t>{kEditCut, kEditCut, kEditCopy}));
}

} // namespace
