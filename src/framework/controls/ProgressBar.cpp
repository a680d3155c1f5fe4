/*
 * Turns a normalized value from 0 to 1 into an overlay width, a percentage text and, on request,
 * an estimate of the time left. Initialize looks up the three child controls and loads the words;
 * after that OnValueChanged does the drawing work. While estimating is on, it also passes the
 * value and the clock to EstimateSeconds and hands the result to SetTimeRemaining, which builds
 * the text. A child that was not found is skipped, so the bar works with fewer parts.
 */
#include "framework/controls/ProgressBar.h"

#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/controls/detail/BarLength.h"
#include "framework/controls/detail/MissingParts.h"
#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"
#include "framework/render/ApplicationServices.h"
#include "framework/skin/ControlFactory.h"

namespace VX
{

using Platform::RoundToInteger;
using Platform::RoundToWhole;

namespace
{

struct TimeTextEntry
{
    const wchar_t* id;
    const wchar_t* english; // when the framework table lacks the entry
};

// The order must match the TimeText enumeration, because Initialize copies entry i to mTexts[i]
// and SetTimeRemaining reads it back by enumerator.
constexpr TimeTextEntry kTimeTexts[LProgressBar::TimeTextCount] = {
    {L"HOURS_SINGULAR", L"Hour"},     {L"HOURS_PLURAL", L"Hours"},     {L"MINUTES_SINGULAR", L"Minute"},
    {L"MINUTES_PLURAL", L"Minutes"}, {L"SECONDS_SINGULAR", L"Second"}, {L"SECONDS_PLURAL", L"Seconds"},
    {L"REMAINING", L"Remaining"},
};

// "n text", added to what is there with a space between.
void AddPart(String& out, std::int32_t count, const String& text)
{
    if (!out.IsEmpty())
        out += String(L" ");
    out += String::Format(L"%d", count);
    out += String(L" ");
    out += text;
}

} // namespace

LProgressBar::LProgressBar(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LProgressBar::~LProgressBar() = default;

void LProgressBar::SetTimeRemaining(std::int32_t seconds)
{
    // The local copy and the reference to itself below keep label and bar alive until the end,
    // even if a call made here releases them.
    const RCPtr<LControl> label = mTimeRemainingLabel;
    if (!label)
        return;
    const RCPtr<LControl> self(this);
    label->SetVisible(true);
    seconds = std::max(seconds, 0);
    String text;
    if (seconds == 0)
        AddPart(text, 0, mTexts[SecondsPlural]);
    else
    {
        const std::int32_t hours = seconds / 3600;
        const std::int32_t minutes = seconds % 3600 / 60;
        const std::int32_t rest = seconds % 60;
        if (hours >= 1)
        {
            AddPart(text, hours, mTexts[hours == 1 ? HoursSingular : HoursPlural]);
            // Zero minutes are written only after hours: 3605 reads "1 Hour 0 Minutes 5 Seconds
            // Remaining", while 45 reads "45 Seconds Remaining".
            if (minutes == 0)
                AddPart(text, 0, mTexts[MinutesPlural]);
        }
        if (minutes >= 1)
            AddPart(text, minutes, mTexts[minutes == 1 ? MinutesSingular : MinutesPlural]);
        AddPart(text, rest, mTexts[rest == 1 ? SecondsSingular : SecondsPlural]);
    }
    text += String(L" ");
    text += mTexts[Remaining];
    label->SetText(text);
}

void LProgressBar::SetEstimating(bool on)
{
    // Turning on a running estimate again keeps its start point.
    if (on == mEstimating)
        return;
    mEstimating = on;
    if (!on)
        return;
    mStartTime = mCheckpointTime = AppServices::GetSecondsSinceStart();
    mStartValue = mCheckpointValue = mNormalizedValue;
}

bool LProgressBar::EstimateSeconds(double now, double value, std::int32_t& seconds) const
{
    // Average since the start, not the latest speed: from 0.2 at 10 s to 0.5 at 40 s the rate is
    // 0.01 per second, so the remaining 0.5 gives 50 seconds.
    const double rate = (value - mStartValue) / (now - mStartTime);
    // Written as a negation so that a NaN from 0 / 0 is refused too.
    if (!(rate > 0.0))
        return false;
    seconds = RoundToInteger((1.0 - value) / rate);
    return true;
}

void LProgressBar::OnValueChanged()
{
    const RCPtr<LControl> self(this);
    const double value = mNormalizedValue;
    const double percent = value * 100.0;
    // A bar 200 wide at value 0.25 gets an overlay 50 wide.
    if (const RCPtr<LControl> overlay = mActiveOverlay)
        detail::ShowBarLength(*overlay, 0, RoundToWhole(mSize.x * percent / 100.0));
    if (const RCPtr<LControl> label = mPercentCompleteLabel)
        label->SetText(String::FromDouble(percent, 0));
    if (!mEstimating)
        return;
    const double now = AppServices::GetSecondsSinceStart();
    // A value that stands still or falls back leaves the last text in place.
    if (value - mCheckpointValue > 0.0 && now - mCheckpointTime > 0.0)
    {
        // The checkpoint gates how often the estimate may move: at most once a second.
        if (now - mCheckpointTime > 1.0)
        {
            mCheckpointTime = now;
            mCheckpointValue = value;
        }
        std::int32_t seconds = 0;
        if (EstimateSeconds(now, value, seconds))
            SetTimeRemaining(seconds);
    }
    // The label keeps its last text; a further estimate needs a new SetEstimating(true).
    if (value >= 1.0)
        mEstimating = false;
}

VXRESULT LProgressBar::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    mActiveOverlay = FindChildControl(String(L"activeOverlay"));
    mTimeRemainingLabel = FindChildControl(String(L"timeRemainingLabel"));
    mPercentCompleteLabel = FindChildControl(String(L"percentCompleteLabel"));
    const std::string missing =
        detail::MissingParts({{mActiveOverlay.Get() != nullptr, "activeOverlay"},
                              {mTimeRemainingLabel.Get() != nullptr, "timeRemainingLabel"},
                              {mPercentCompleteLabel.Get() != nullptr, "percentCompleteLabel"}});
    // Missing parts are only logged; the result stays that of the base class.
    if (!missing.empty())
        WriteDebugLine("Progress bar \"" + ToUtf8(mName) + "\" has no " + missing + ": those parts stay blank");
    if (mTimeRemainingLabel)
        mTimeRemainingLabel->SetVisible(false);

    const RCPtr<LControlFactory> factory = LControlFactory::GetInstance();
    const RCPtr<LStringTable> table = factory ? factory->GetFrameworkStringTable() : nullptr;
    for (std::int32_t i = 0; i < TimeTextCount; ++i)
    {
        // The English text goes in first, so every entry is filled even without a table.
        mTexts[i] = String(kTimeTexts[i].english);
        if (table)
            table->GetString(String(kTimeTexts[i].id), mTexts[i]);
    }
    SetNormalizedValue(0.0);
    SetValueRange(0.0, 100.0, 0);
    return result;
}

VXRESULT LProgressBar::OnInitialized()
{
    SetNotFocusable(true);
    // Called directly so that overlay and percentage match the starting value before any change
    // arrives.
    OnValueChanged();
    return S_OK;
}

VXRESULT LProgressBar::ReleaseInternalReferences()
{
    // With these null, a later OnValueChanged or SetTimeRemaining skips the parts.
    mActiveOverlay = nullptr;
    mTimeRemainingLabel = nullptr;
    mPercentCompleteLabel = nullptr;
    return LControl::ReleaseInternalReferences();
}

} // namespace VX
