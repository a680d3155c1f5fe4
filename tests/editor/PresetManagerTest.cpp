// Program files: what the writer produces, what the reader takes and refuses (a refused file
// changes nothing), saves that fail without touching the old file, and the notifications.
#include "device/ApplicationEngine.h"
#include "device/ProgramLayout.h"
#include "editor/PresetManager.h"
#include "editor/ProgramFile.h"
#include "framework/core/Holder.h"
#include "framework/core/NotificationCenter.h"
#include "framework/window/FileDialog.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/testing/CapturingDebugOutput.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{

using VX::ParamDescriptor;
using VX::ParamValue;
using VX::RCPtr;
using VX::Variant;
using VX::Platform::ReplaceFileStep;
using VX::Platform::Testing::CapturingDebugOutput;
using VX::Platform::Testing::TempFolder;
namespace ProgramFile = VX::ProgramFile;
namespace ProgramLayout = VX::ProgramLayout;

using Bytes = std::vector<std::uint8_t>;

// Parameters are numbered from 0 to ParamCount - 1. The cases below expect 84 of them, so 83 is
// the last valid number and 84 is the first one the reader skips.
constexpr int ParamCount = ProgramLayout::ParamCount;

// Takes the left side by value and appends to that copy, so shared pieces such as a header or a
// good record can be reused in many expressions unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lays the words out low byte first whatever the host's byte order, so 25 becomes 19 00 00 00 in
// hex. Expected bytes built this way do not depend on the code under test.
Bytes Words(std::initializer_list<std::uint32_t> words)
{
    Bytes bytes;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return bytes;
}

// The 12 bytes that open a program file: the version, then the two device identifiers. The
// defaults form the one header the reader accepts, so a test names just the word it wants wrong.
Bytes Header(std::uint32_t version = 1, std::uint32_t a = 0, std::uint32_t b = 0)
{
    return Words({version, a, b});
}

// Wraps the bytes as a byte buffer variant, the one kind of value the reader takes for a
// parameter. The uint8, int32, string and array cases are built without it on purpose.
Variant Data(const Bytes& bytes)
{
    Variant value;
    value.SetBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return value;
}

// Serialises through the production code into a 64 KiB scratch buffer, then trims to the size
// returned. If the write fails, the expectation is recorded and an empty record comes back, rather
// than a negative size being turned into a huge one.
Bytes ValueRecord(const Variant& value)
{
    Bytes record(64 * 1024);
    const VXRESULT size = Variant::WriteRecord(value, record.data(), static_cast<std::uint32_t>(record.size()));
    EXPECT_GT(size, 0);
    record.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return record;
}

// A value record written by hand: size, version, tag, data.
Bytes RawValue(std::uint32_t size, std::uint32_t version, std::uint32_t tag, const Bytes& data)
{
    return Words({size, version, tag}) + data;
}

// Frames a value record with three words: length, reserved, parameter number. The length counts
// those 12 bytes too, so a one-byte parameter takes 12 + (12 + 1) = 25 bytes and a six-byte colour
// takes 30. The reserved word must be 0 for the file to load.
Bytes Record(std::uint32_t parameter, const Bytes& valueRecord, std::uint32_t reserved = 0)
{
    return Words({static_cast<std::uint32_t>(12 + valueRecord.size()), reserved, parameter}) + valueRecord;
}

Bytes Record(std::uint32_t parameter, const Variant& value)
{
    return Record(parameter, ValueRecord(value));
}

// Meant for shortening only: a size beyond the current one would pad with zeros instead of
// cutting.
Bytes Cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// The parameter must be one the layout knows, because the result of Find is dereferenced
// unchecked. The first info.length bytes of the defaults are the value: one for a plain parameter,
// six for a colour.
Bytes DefaultBytes(int parameter)
{
    const VX::ProgramParamInfo& info = *ProgramLayout::Find(parameter);
    return Bytes(info.defaults.begin(), info.defaults.begin() + info.length);
}

// Every byte of every parameter differs from its default, and from the same parameter's byte
// in the other programs built here.
Bytes ChangedBytes(int parameter)
{
    // The amount added runs from 1 to at most 1 + 83 + 5 = 89. That is below 128, so the wrap at
    // 0x7F cannot land back on the default. For parameter 8, whose default starts 01 7F, the first
    // two bytes become 0A and 09. The mask also keeps the bytes within the 0x7F limit that the
    // file format enforces.
    Bytes bytes = DefaultBytes(parameter);
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<std::uint8_t>((bytes[k] + 1 + parameter + k) & 0x7F);
    return bytes;
}

// Builds a complete program in parameter order, so an entry's index is its parameter number. The
// writer test relies on this when it replaces entries 0 and 8.
std::vector<ParamValue> Program(Bytes (*bytesOf)(int))
{
    std::vector<ParamValue> program;
    for (int i = 0; i < ParamCount; ++i)
        program.push_back(ParamValue{ParamDescriptor(i), Data(bytesOf(i))});
    return program;
}

// Goes straight to the writer, without engine or manager, which gives the save tests an
// independent file to compare with.
Bytes ChangedFile()
{
    return ProgramFile::Write(Program(ChangedBytes));
}

// Counts the writes that reach it.
class CountingEngine : public VX::LPresetEditorAppEngine
{
public:
    VXRESULT SetParamValue(const ParamValue& record, const Variant& value) override
    {
        // Counted before the base class runs, so an attempt that the engine rejects would show up
        // as well.
        ++writes;
        return LPresetEditorAppEngine::SetParamValue(record, value);
    }
    int writes = 0;
};

// Notifications sent by the manager, with the first parameter's value when each arrived.
class Listener : public VX::LNotificationClient
{
public:
    // A snapshot taken while the notification is being delivered. It shows whether the engine
    // already held the new program at that moment, which could not be told after the load has
    // returned.
    struct Heard
    {
        std::wstring name;
        std::int32_t result;
        Bytes firstValue;
    };
    std::vector<Heard> heard;

    VXRESULT OnNotification(const RCPtr<VX::LNotificationDistributor>&,
                            const RCPtr<VX::LNotification>& notification) override
    {
        // The payload is absent when it is of another type or was not sent. The result is then
        // recorded as 99, a number that no load in these tests returns.
        const auto data = notification->GetPayloadAs<VX::LPresetFileLoadNotificationData>();
        Variant value;
        (void)VX::GetApplicationEngine()->GetParamValue(ParamValue{ParamDescriptor(0), Variant()}, value);
        std::uint32_t size = 0;
        const std::uint8_t* bytes = value.GetData(size);
        heard.push_back({notification->GetIdentifier(), data ? data->GetResult() : 99, Bytes(bytes, bytes + size)});
        return S_OK;
    }
};

// Gives each test a new engine, manager, notification center and temporary folder. The engine, the
// center, the debug output and the forced save failure are process-wide, so they are set here and
// put back in TearDown to keep one test from affecting the next.
class PresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first so that whatever the later steps print is captured too.
        VX::Platform::SetDebugOutput(m_output);
        // Dropped before the manager is created, so that the manager's subscription is made on the
        // same new default center the tests post to.
        VX::LNotificationCenterManager::GetInstance() = nullptr;
        m_engine = RCPtr<CountingEngine>(new CountingEngine);
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs, so
        // it has to cope with a manager that was never created.
        ASSERT_EQ(m_engine->Initialize(0), 0);
        VX::SetApplicationEngine(m_engine);
        m_manager = VX::LPresetManager::Create();
    }

    void TearDown() override
    {
        // A test that stops early on an ASSERT may leave a forced failure switched on, and saves
        // in later tests would then fail.
        VX::Platform::SetReplaceFileFailureForTesting(ReplaceFileStep::None);
        // The manager goes while the engine and the notification center it works with are still in
        // place.
        m_manager = nullptr;
        VX::SetApplicationEngine(nullptr);
        m_engine = nullptr;
        VX::LNotificationCenterManager::GetInstance() = nullptr;
        VX::Platform::SetDebugOutput(nullptr);
    }

    // Reads the whole program back as raw bytes, indexed by parameter number, so two states of the
    // engine can be compared with a single EXPECT_EQ.
    std::vector<Bytes> EngineProgram() const
    {
        VX::Array<ParamValue> values;
        EXPECT_EQ(m_engine->GetParamValues({0, ParamCount}, values, -1), 0);
        std::vector<Bytes> program;
        for (std::uint32_t i = 0; i < values.GetCount(); ++i)
        {
            std::uint32_t size = 0;
            const std::uint8_t* bytes = values.GetAt(i).value.GetData(size);
            program.emplace_back(bytes, bytes + size);
        }
        return program;
    }

    // Writes directly to the fixture's engine, bypassing the manager, then clears the counter so
    // that only writes made by a later load are counted.
    void SetProgram(Bytes (*bytesOf)(int))
    {
        for (int i = 0; i < ParamCount; ++i)
            (void)m_engine->SetParamValue(ParamValue{ParamDescriptor(i), Variant()}, Data(bytesOf(i)));
        m_engine->writes = 0;
    }

    std::string DebugText() const { return m_output->DebuggerText(); }

    // The string is built from a pair of iterators, not from a C string, because program files are
    // full of zero bytes that would end it early.
    std::string WriteFile(const std::string& name, const Bytes& bytes) const
    {
        return m_folder.WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }

    static Bytes ReadFile(const std::string& path)
    {
        const std::string text = TempFolder::ReadFile(path);
        return Bytes(text.begin(), text.end());
    }

    // Shared with the platform layer while a test runs. The load test swaps in a new one per case,
    // and must then install it again, or DebugText would read an object nobody writes to.
    std::shared_ptr<CapturingDebugOutput> m_output = std::make_shared<CapturingDebugOutput>();
    TempFolder m_folder;
    // The same object as the installed application engine. A test that installs another must
    // assign it here as well, since EngineProgram and SetProgram use this pointer.
    RCPtr<CountingEngine> m_engine;
    RCPtr<VX::LPresetManager> m_manager;
};

TEST_F(PresetManagerTest, the_default_program_saves_to_2192_bytes_and_reads_back_without_a_write)
{
    const std::string path = m_folder.Path() + "/default.kestrel2";
    ASSERT_EQ(m_manager->SaveProgramFile(VX::String(path.c_str())), S_OK);
    const Bytes file = ReadFile(path);
    // The sum is a 12-byte header, 68 one-byte parameters at 25 bytes (1700) and 16 colours at 30
    // bytes (480), which makes 2192.
    ASSERT_EQ(file.size(), 2192u);
    // The header, the first record (the global MIDI channel, 0) and the last (knob 8's maximum).
    EXPECT_EQ(Cut(file, 37), (Header() + Words({25, 0, 0, 13, 1, 14}) + Bytes{0x00}));
    EXPECT_EQ(Bytes(file.end() - 25, file.end()), (Words({25, 0, 83, 13, 1, 14}) + Bytes{0x7F}));
    // A colour record: pad 1's off colour.
    const std::size_t colour = 12 + 8 * 25;
    // Parameters 0 to 7 take one byte each, so the record of parameter 8 starts at 12 + 8 * 25 =
    // 212. Its words are the length 30, reserved 0, parameter 8, then the value record's size 18,
    // version 1 and tag 14.
    EXPECT_EQ(Bytes(file.begin() + colour, file.begin() + colour + 30),
              (Words({30, 0, 8, 18, 1, 14}) + Bytes{0x01, 0x7F, 0, 0, 0, 0}));

    const std::vector<Bytes> before = EngineProgram();
    EXPECT_EQ(m_manager->LoadProgramFile(VX::String(path.c_str())), 0);
    // The values in the file equal those in the engine, and the load is expected to leave such
    // parameters alone instead of writing them again.
    EXPECT_EQ(m_engine->writes, 0);
    EXPECT_EQ(EngineProgram(), before);
    EXPECT_EQ(DebugText(), "");
}

TEST_F(PresetManagerTest, a_changed_program_saves_loads_into_a_fresh_engine_and_saves_again_byte_identical)
{
    SetProgram(ChangedBytes);
    const std::string first = m_folder.Path() + "/first.kestrel2";
    ASSERT_EQ(m_manager->SaveProgramFile(VX::String(first.c_str())), S_OK);
    EXPECT_EQ(ReadFile(first), ChangedFile());

    // A second engine still holds the defaults, so the values found after the load can only have
    // come from the file.
    const RCPtr<CountingEngine> fresh(new CountingEngine);
    ASSERT_EQ(fresh->Initialize(0), 0);
    VX::SetApplicationEngine(fresh);
    m_engine = fresh;
    EXPECT_EQ(m_manager->LoadProgramFile(VX::String(first.c_str())), 0);
    // All 84 values differ from their defaults, so this is exactly one write per parameter.
    EXPECT_EQ(fresh->writes, ParamCount);

    const std::string second = m_folder.Path() + "/second.kestrel2";
    ASSERT_EQ(m_manager->SaveProgramFile(VX::String(second.c_str())), S_OK);
    EXPECT_EQ(ReadFile(second), ReadFile(first));
}

// One file and what loading it must do. The result is 0 when loaded, -1 for an older version, -2
// for a newer one, -3 for a file that is unreadable or malformed, and -4 for foreign device
// identifiers. The changes stay empty for a refused file, because nothing of it may reach the
// engine.
struct LoadCase
{
    std::string name;
    Bytes file;
    std::int32_t result;
    std::vector<std::pair<int, Bytes>> changes; // applied to the default program
};

std::vector<LoadCase> LoadCases()
{
    const Variant x0 = Data({0x05}), x1 = Data({0x00}), x2 = Data({0x00});
    const Bytes good = Record(0, x0);
    // The variable named empty is deliberately never set. It differs from noBytes, which is a byte
    // buffer of length zero, and both must be refused.
    Variant text, byte, wide, empty, emptyArray, noBytes;
    text.SetString("a");
    byte.SetUInt8(5);
    wide.SetInt32(5);
    emptyArray.SetValues(nullptr, 0);
    noBytes.SetBytes(nullptr, 0);

    // The cases also fix the order of the checks: identifiers (0, 7) give -4 at versions 0 and 2
    // too, so identifiers are judged before the version. Lengths are tried one past the end (26
    // where 25 bytes remain) and at 0xFFFFFFFF, where adding to an offset in 32 bits would wrap.
    // Unknown parameters are skipped, yet their value records must still parse. A value record may
    // be shorter than its frame, the spare byte being ignored, but not longer.
    std::vector<LoadCase> cases = {
        {"empty file", {}, -3, {}},
        {"shorter than the header", Cut(Header(), 11), -3, {}},
        {"header only", Header(), -3, {}},
        {"identifiers (0, 7) at version 1", Header(1, 0, 7) + good, -4, {}},
        {"identifiers (0, 7) at version 0", Header(0, 0, 7) + good, -4, {}},
        {"identifiers (0, 7) at version 2", Header(2, 0, 7) + good, -4, {}},
        {"identifiers (7, 0)", Header(1, 7, 0) + good, -4, {}},
        {"version 0", Header(0) + good, -1, {}},
        {"version 2", Header(2) + good, -2, {}},
        {"version 0xFFFFFFFF", Header(0xFFFFFFFF) + good, -2, {}},
        {"one record", Header() + good, 0, {{0, {0x05}}}},
        {"the first three records",
         Header() + Record(0, x0) + Record(1, x1) + Record(2, x2),
         0,
         {{0, {0x05}}, {1, {0x00}}, {2, {0x00}}}},
        {"reserved word 1 after two good records",
         Header() + Record(0, x0) + Record(1, x1) + Record(2, ValueRecord(x2), 1),
         -3,
         {}},
        {"record length 15", Header() + good + Words({15, 0, 1}) + Bytes{0, 0, 0}, -3, {}},
        {"record length 0", Header() + good + Words({0, 0, 1}), -3, {}},
        {"record length 8 at the end", Header() + good + Words({8, 0}), -3, {}},
        {"record length past the end", Header() + Words({26, 0, 0}) + ValueRecord(x0), -3, {}},
        {"record length 0xFFFFFFFF", Header() + Words({0xFFFFFFFF, 0, 0}) + ValueRecord(x0), -3, {}},
        {"record length word cut short", Header() + good + Bytes{25, 0}, -3, {}},
        {"file ends inside a record", Header() + good + Cut(Record(1, x1), 24), -3, {}},
        {"parameter 200 skipped", Header() + Record(200, x1) + good, 0, {{0, {0x05}}}},
        {"parameter 84 skipped", Header() + good + Record(84, x1), 0, {{0, {0x05}}}},
        {"module-level parameter -2 skipped, whatever its type",
         Header() + Record(0xFFFFFFFE, wide) + good,
         0,
         {{0, {0x05}}}},
        {"only skipped records", Header() + Record(200, x1), 0, {}},
        {"a skipped record with an unreadable value", Header() + good + Record(200, RawValue(13, 3, 14, {1})), -3, {}},
        {"a parameter twice: the later wins",
         Header() + Record(0, x0) + Record(1, x1) + Record(0, Data({0x09})),
         0,
         {{0, {0x09}}, {1, {0x00}}}},
        {"a parameter twice, the later back to where it was",
         Header() + Record(0, x0) + Record(0, Data({0x00})),
         0,
         {}},
        {"a uint8 value", Header() + Record(0, byte), -3, {}},
        {"an int32 value", Header() + Record(0, wide), -3, {}},
        {"a string value", Header() + Record(0, text), -3, {}},
        {"an empty value", Header() + Record(0, empty), -3, {}},
        {"an empty array value", Header() + Record(0, emptyArray), -3, {}},
        {"an empty byte buffer", Header() + Record(0, noBytes), -3, {}},
        {"two bytes for a one-byte parameter", Header() + Record(0, Data({1, 2})), -3, {}},
        {"six bytes for a one-byte parameter", Header() + Record(0, Data({1, 2, 3, 4, 5, 6})), -3, {}},
        {"one byte for a colour", Header() + Record(8, Data({1})), -3, {}},
        {"seven bytes for a colour", Header() + Record(8, Data({1, 2, 3, 4, 5, 6, 7})), -3, {}},
        {"a byte of 0x80", Header() + Record(0, Data({0x80})), -3, {}},
        {"a colour ending in 0xFF", Header() + good + Record(9, Data({0, 0, 0, 0, 1, 0xFF})), -3, {}},
        {"a colour", Header() + Record(9, Data({1, 0x7F, 1, 0x25, 0, 0})), 0, {{9, {1, 0x7F, 1, 0x25, 0, 0}}}},
        {"a bad record before a good one", Header() + Record(0, Data({0x80})) + Record(1, x1), -3, {}},
        {"value record longer than its frame", Header() + Record(0, RawValue(14, 1, 14, {5})), -3, {}},
        {"value record size below its header", Header() + Record(0, RawValue(11, 1, 14, {5})), -3, {}},
        {"value record of version 2", Header() + Record(0, RawValue(13, 2, 14, {5})), -3, {}},
        {"value record of tag 17", Header() + Record(0, RawValue(13, 1, 17, {5})), -3, {}},
        {"value record of version 0, code 8 (bytes)", Header() + Record(0, RawValue(13, 0, 8, {5})), 0, {{0, {5}}}},
        {"value record shorter than its frame", Header() + Record(0, RawValue(13, 1, 14, {5, 0x66})), 0, {{0, {5}}}},
    };

    // The whole program, in order and reversed.
    const Bytes changed = ChangedFile();
    std::vector<std::pair<int, Bytes>> all;
    // Built by hand because the writer only puts out parameters in order. Loading it shows that
    // the reader goes by the parameter number in a record and not by its position.
    Bytes reversed = Header();
    for (int i = 0; i < ParamCount; ++i)
    {
        all.emplace_back(i, ChangedBytes(i));
        reversed = reversed + Record(ParamCount - 1 - i, Data(ChangedBytes(ParamCount - 1 - i)));
    }
    cases.push_back({"84 records in order", changed, 0, all});
    cases.push_back({"84 records in reverse order", reversed, 0, all});

    // Cut short at every byte of the first two records: only a cut between records loads.
    for (std::size_t size = 13; size <= 12 + 2 * 25; ++size)
    {
        // Parameters 0 and 1 are one byte each, so both records are 25 bytes. A cut to 37 bytes
        // leaves one whole record and loads it. A cut to 40 also has one whole record but 3 bytes
        // of the next, so it is refused and even the complete record is not applied.
        const std::size_t whole = (size - 12) / 25;
        std::vector<std::pair<int, Bytes>> applied;
        for (std::size_t i = 0; i < whole; ++i)
            applied.emplace_back(static_cast<int>(i), ChangedBytes(static_cast<int>(i)));
        const bool atEnd = (size - 12) % 25 == 0;
        cases.push_back({"cut to " + std::to_string(size) + " bytes", Cut(changed, size), atEnd ? 0 : -3,
                         atEnd ? applied : std::vector<std::pair<int, Bytes>>{}});
    }
    cases.push_back({"cut one byte short", Cut(changed, changed.size() - 1), -3, {}});

    // Up to the size cap and one byte past it, skipped records filling the rest.
    const auto filled = [&good](std::size_t total) {
        // A skipped record costs 24 bytes besides its data, so 976 data bytes make a round 1000.
        // For 65536 the loop stops at 37 + 65 * 1000 = 65037, and the last record carries 65536 -
        // 65037 - 24 = 475 bytes. The subtraction is unsigned, so a total that leaves fewer than
        // 24 bytes for the last record would wrap around.
        Bytes file = Header() + good;
        while (file.size() + 1000 < total)
            file = file + Record(200, Data(Bytes(976, 1)));
        return file + Record(200, Data(Bytes(total - file.size() - 24, 1)));
    };
    cases.push_back({"exactly 64 KiB", filled(ProgramFile::MaxFileSize), 0, {{0, {0x05}}}});
    cases.push_back({"one byte over 64 KiB", filled(ProgramFile::MaxFileSize + 1), -3, {}});
    return cases;
}

// Runs all the cases against one manager and one engine. The program is compared in full after
// each, so a change to a parameter that the case does not list fails too.
TEST_F(PresetManagerTest, loads_a_file_whole_or_not_at_all)
{
    int index = 0;
    for (const LoadCase& c : LoadCases())
    {
        SCOPED_TRACE(c.name);
        // Earlier cases may have loaded something, and the expected changes are counted from the
        // defaults.
        SetProgram(DefaultBytes);
        const std::vector<Bytes> before = EngineProgram();
        std::vector<Bytes> expected = before;
        for (const auto& [parameter, bytes] : c.changes)
            expected[static_cast<std::size_t>(parameter)] = bytes;

        // Numbered file names are used because the case names contain spaces, colons and brackets.
        const std::string path = WriteFile("case" + std::to_string(index++) + ".kestrel2", c.file);
        // A new capture for this case, so the line count below does not include refusals from
        // earlier ones.
        m_output = std::make_shared<CapturingDebugOutput>();
        VX::Platform::SetDebugOutput(m_output);
        EXPECT_EQ(m_manager->LoadProgramFile(VX::String(path.c_str())), c.result);
        EXPECT_EQ(EngineProgram(), expected);

        // A refusal is one debug line naming the file; a load is silent.
        const std::string text = DebugText();
        if (c.result == 0)
            EXPECT_EQ(text, "");
        else
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        // Holds in both directions: the path must appear when the file was refused and must not
        // when it was loaded.
        EXPECT_EQ(text.find(path) != std::string::npos, c.result != 0) << text;
    }
}

TEST_F(PresetManagerTest, a_refusal_says_why_in_the_debug_output)
{
    // The last reason gives offset 12, which is where the first record starts, right after the
    // header. The identifier case has no record either, yet it is the identifiers that get
    // reported.
    const struct
    {
        Bytes file;
        const char* reason;
    } cases[] = {
        {Header(2) + Record(0, Data({1})), "version 2 is newer than 1"},
        {Header(0) + Record(0, Data({1})), "version 0 is older than 1"},
        {Header(1, 0, 7), "device identifiers (0, 7) are not (0, 0)"},
        {Header(), "it holds no record"},
        {Header() + Record(3, Data({1, 2})), "the value of parameter 3 at offset 12 is not a byte buffer of 1 bytes, each at most 0x7F"},
    };
    for (const auto& c : cases)
    {
        const std::string path = WriteFile("refused.kestrel2", c.file);
        (void)m_manager->LoadProgramFile(VX::String(path.c_str()));
        // The debug text builds up over the loop and the path stays the same, so it is the
        // differing reason that ties a match to its own case.
        EXPECT_NE(DebugText().find(path + " not loaded: " + c.reason), std::string::npos) << DebugText();
    }
    EXPECT_EQ(m_manager->LoadProgramFile(VX::String((m_folder.Path() + "/missing.kestrel2").c_str())), -3);
    // A path that exists but names a folder ends like a missing file, with a result and not a
    // crash.
    EXPECT_EQ(m_manager->LoadProgramFile(VX::String(m_folder.Path().c_str())), -3) << "a folder";
    EXPECT_NE(DebugText().find("missing.kestrel2 not loaded: it cannot be opened"), std::string::npos);
}

TEST_F(PresetManagerTest, a_file_above_64_KiB_is_refused_unread)
{
    // Anything past the cap would do: the size alone refuses it.
    const std::string path = WriteFile("large.kestrel2", Header() + Bytes(ProgramFile::MaxFileSize, 0xEE));
    EXPECT_EQ(m_manager->LoadProgramFile(VX::String(path.c_str())), -3);
    // The filler would fail as a record as well, with the same -3. Only the message shows that the
    // size was the reason.
    EXPECT_NE(DebugText().find("larger than 65536 bytes"), std::string::npos) << DebugText();
}

TEST_F(PresetManagerTest, a_failed_save_leaves_the_old_file_byte_identical_and_no_temporary_file)
{
    const std::string path = m_folder.Path() + "/program.kestrel2";
    const std::string absent = m_folder.Path() + "/absent.kestrel2";
    ASSERT_EQ(m_manager->SaveProgramFile(VX::String(path.c_str())), S_OK);
    const Bytes old = ReadFile(path);
    // The engine must differ from the saved file, otherwise a save that wrongly went through would
    // leave the same bytes and go unnoticed.
    SetProgram(ChangedBytes);

    // Makes the save fail at one stage after another, from writing the data to the final rename.
    for (const ReplaceFileStep step :
         {ReplaceFileStep::Write, ReplaceFileStep::Sync, ReplaceFileStep::Close, ReplaceFileStep::Rename})
    {
        SCOPED_TRACE(static_cast<int>(step));
        VX::Platform::SetReplaceFileFailureForTesting(step);
        EXPECT_EQ(m_manager->SaveProgramFile(VX::String(path.c_str())), E_FAIL);
        // The same failure with no old file in place: the target must not come into being, which
        // the folder listing below confirms.
        EXPECT_EQ(m_manager->SaveProgramFile(VX::String(absent.c_str())), E_FAIL);
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"program.kestrel2"}) << "nothing new, nothing left over";
    }
    EXPECT_NE(DebugText().find(path + " not saved: "), std::string::npos);

    VX::Platform::SetReplaceFileFailureForTesting(ReplaceFileStep::None);
    // The same save now succeeds, which shows that the failures above came from the forced step
    // and not from the program or the path.
    EXPECT_EQ(m_manager->SaveProgramFile(VX::String(path.c_str())), S_OK);
    EXPECT_EQ(ReadFile(path), ChangedFile());
    EXPECT_EQ(m_manager->SaveProgramFile(VX::String((m_folder.Path() + "/no/such/folder.kestrel2").c_str())), E_FAIL);
}

TEST_F(PresetManagerTest, a_program_the_file_cannot_carry_is_not_saved)
{
    const std::string path = m_folder.Path() + "/program.kestrel2";
    ASSERT_EQ(m_manager->SaveProgramFile(VX::String(path.c_str())), S_OK);
    const Bytes old = ReadFile(path);

    // The model takes values of any length and content; the file would not read back.
    for (const Bytes& value : {Bytes{1, 2}, Bytes{0x80}, Bytes{}})
    {
        // Restores a valid program first, so that parameter 30 is the only one at fault in each
        // round.
        SetProgram(ChangedBytes);
        (void)m_engine->SetParamValue(ParamValue{ParamDescriptor(30), Variant()}, Data(value));
        EXPECT_EQ(m_manager->SaveProgramFile(VX::String(path.c_str())), E_FAIL);
        EXPECT_EQ(ReadFile(path), old);
    }
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"program.kestrel2"});

    // Without an application engine there is no program to save and none to load into. Both calls
    // must report that by their result, and the file stays as it was.
    VX::SetApplicationEngine(nullptr);
    EXPECT_EQ(m_manager->SaveProgramFile(VX::String(path.c_str())), E_FAIL);
    EXPECT_EQ(m_manager->LoadProgramFile(VX::String(path.c_str())), -3) << "nowhere to load it into";
    EXPECT_EQ(ReadFile(path), old);
}

// Three loads, one good and two refused, must give six notifications in strict pairs. A refused
// load is announced afterwards as well, so a listener that reacts to the first notification can
// count on the second.
TEST_F(PresetManagerTest, each_load_is_announced_before_and_after_with_its_result)
{
    const RCPtr<Listener> listener(new Listener);
    listener->RegisterNotification(m_manager, VX::NID_PRESETFILE_PRE_LOAD);
    listener->RegisterNotification(m_manager, VX::NID_PRESETFILE_POST_LOAD);
    const std::string good = WriteFile("good.kestrel2", Header() + Record(0, Data({0x0C})));
    const std::string newer = WriteFile("newer.kestrel2", Header(2) + Record(0, Data({0x0D})));

    EXPECT_EQ(m_manager->LoadProgramFile(VX::String(good.c_str())), 0);
    EXPECT_EQ(m_manager->LoadProgramFile(VX::String(newer.c_str())), -2);
    EXPECT_EQ(m_manager->LoadProgramFile(VX::String((good + ".missing").c_str())), -3);

    const std::wstring pre = VX::NID_PRESETFILE_PRE_LOAD, post = VX::NID_PRESETFILE_POST_LOAD;
    ASSERT_EQ(listener->heard.size(), 6u);
    // The value column shows the timing. Before the first load parameter 0 is still 0x00, and by
    // the notification after it the value is already 0x0C. Both refused loads leave 0x0C in place,
    // so 0x0D is never seen. The entries sent before a load carry no result and therefore show 99.
    const Listener::Heard expected[] = {{pre, 99, {0x00}},  {post, 0, {0x0C}},  {pre, 99, {0x0C}},
                                        {post, -2, {0x0C}}, {pre, 99, {0x0C}}, {post, -3, {0x0C}}};
    for (std::size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(listener->heard[i].name, expected[i].name);
        EXPECT_EQ(listener->heard[i].result, expected[i].result);
        EXPECT_EQ(listener->heard[i].firstValue, expected[i].firstValue);
    }
    // The manager lives until TearDown, longer than this local listener, so the registration is
    // ended here.
    listener->UnregisterAll();
}

TEST_F(PresetManagerTest, a_path_posted_as_a_global_load_request_is_loaded)
{
    const RCPtr<Listener> listener(new Listener);
    listener->RegisterNotification(m_manager, VX::NID_PRESETFILE_POST_LOAD);
    const std::string path = WriteFile("posted.kestrel2", Header() + Record(0, Data({0x0E})));
    // Fetched after SetUp has replaced the center, so this is the one the manager listens on.
    const auto center = VX::LNotificationCenterManager::GetDefaultCenter();

    // A payload of another kind is ignored.
    ASSERT_EQ(center->PostNew(VX::NID_GLOBAL_LOAD_CONTROL_PANEL_SETTINGS, RCPtr<VX::LHolder<int>>::New(1)), S_OK);
    (void)center->Process(false);
    // Only the notification after a load is registered here, so an empty list means that no load
    // was attempted, not even one that failed.
    EXPECT_TRUE(listener->heard.empty());

    using Request = VX::LWrapperStringable<VX::StringT<wchar_t, char>>;
    // Posting only queues the request. The load happens inside Process, which is why the results
    // are checked after that call.
    ASSERT_EQ(center->PostNew(VX::NID_GLOBAL_LOAD_CONTROL_PANEL_SETTINGS, Request::Create(VX::String(path.c_str()))),
              S_OK);
    (void)center->Process(false);
    ASSERT_EQ(listener->heard.size(), 1u);
    EXPECT_EQ(listener->heard[0].result, 0);
    EXPECT_EQ(EngineProgram()[0], Bytes{0x0E});
    listener->UnregisterAll();

    // Once the manager goes, so does its subscription.
    m_manager = nullptr;
    const std::string later = WriteFile("later.kestrel2", Header() + Record(0, Data({0x0F})));
    ASSERT_EQ(center->PostNew(VX::NID_GLOBAL_LOAD_CONTROL_PANEL_SETTINGS, Request::Create(VX::String(later.c_str()))),
              S_OK);
    (void)center->Process(false);
    // Posting and processing still work without the manager, but 0x0F never arrives and the value
    // from the earlier request remains.
    EXPECT_EQ(EngineProgram()[0], Bytes{0x0E});
}

// The fixture sets up an engine and a manager but no editor, so there is nowhere to store the
// folder and the call must fail cleanly.
TEST_F(PresetManagerTest, the_last_folder_needs_a_running_editor)
{
    const auto dialog = VX::LFileDialog::Create(VX::String(L"/music/programs"));
    EXPECT_EQ(m_manager->StoreLastFolderPath(*dialog), E_FAIL);
}

// Needs no fixture, as the writer works on the values it is given alone. It reports a refusal by
// returning no bytes, and each change is undone before the next so that one fault is tested at a
// time.
TEST(ProgramFileFormat, the_writer_refuses_what_the_reader_would)
{
    std::vector<ParamValue> program = Program(DefaultBytes);
    EXPECT_EQ(ProgramFile::Write(program).size(), 2192u);
    // One record too few, then one too many: the writer wants the complete program, although the
    // reader accepts a file with only some of the parameters.
    EXPECT_TRUE(ProgramFile::Write(std::vector<ParamValue>(program.begin(), program.end() - 1)).empty());
    program.push_back(program.back());
    EXPECT_TRUE(ProgramFile::Write(program).empty());
    program.pop_back();
    // Five bytes where a colour needs six, all of them within the 0x7F limit, so only the length
    // is wrong.
    program[8].value = Data({1, 0x7F, 0, 0, 0});
    EXPECT_TRUE(ProgramFile::Write(program).empty());
    program[8].value = Data(DefaultBytes(8));
    // The number itself would be in range. It is refused because it is a uint8 and not a byte
    // buffer.
    program[0].value.SetUInt8(0);
    EXPECT_TRUE(ProgramFile::Write(program).empty());
}

} // namespace
