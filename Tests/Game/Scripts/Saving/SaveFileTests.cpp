// Save files: the round trip of progress and a level state of three record classes (exact floats,
// surrogate pairs, boxed values), the header's form, version and hostile-file refusals, slot names
// and free slots, named-state names, and atomic replacement against a writer killed mid-save.
#include "Game/Core/GameController.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Platform/Qorvex/Box.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/Scripts/Saving/SaveFileFuzzing.h"
#include "Tests/Game/Scripts/Saving/SaveTestFolder.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Game::LevelStateDocument;
using Game::SavedFieldValue;
using Game::SavedState;
using Game::SaveFileHeader;
using Game::SaveManager;
using Game::SlotRecord;
using GameTest::FloatRecord;

// Compares floats by their bits: with == the values -0 and 0 are equal, so a lost sign would go
// unnoticed.
uint32_t FloatBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Packs four 32-bit numbers into the 16 bytes that start the unpacked content. The values go in as
// given, so a test can build a header that contradicts its content. In a well-formed one the
// offset is 16 plus the progress length.
std::string HeaderBytes(int32_t version, int32_t progressLength, int32_t levelStateLength, int32_t offset)
{
    SaveFileHeader h;
    h.version = version;
    h.progressLength = progressLength;
    h.levelStateLength = levelStateLength;
    h.levelStateOffset = offset;
    uint8_t bytes[16];
    h.Write(bytes);
    return std::string(reinterpret_cast<char*>(bytes), 16);
}

// A small progress document for handmade files. It leaves out the checkpoints and options, and the
// reader accepts it without them.
const char kProgressXml[] = "<?xml version=\"1.0\"?><SlotRecord><name>A</name><furthestLevel>2</furthestLevel>"
                            "</SlotRecord>";

// Gives the tests sample progress and a sample level state. The builders make new objects on each
// call, so a test may change what it gets.
class SaveFileTest : public GameTest::SaveFolderFixture
{
  protected:
    static qv::Ref<SlotRecord> Progress()
    {
        qv::Ref<SlotRecord> p = qv::New<SlotRecord>(Text("Lantern game"));
        p->furthestLevel = 4;
        p->currentLevel = 3;
        p->oneShotShown = true;
        p->checkpoints->Add(Game::GameProgress::CheckpointId(Text("Cellar")));
        // Checkpoint ids are signed, so a negative one goes in next to a computed one.
        p->checkpoints->Add(-17);
        p->options->Volume = 7;
        p->options->HintsEnabled = false;
        return p;
    }
    // The order of the three records is relied on: tests take the plain record at index 0, the
    // item at 1 and the floats at 2.
    static qv::Ref<LevelStateDocument> ThreeClasses()
    {
        auto doc = qv::New<LevelStateDocument>();
        doc->levelName = Text("Seance_Cabinet");
        auto plain = qv::New<SavedState>();
        plain->objectName = Text("Drawer");
        plain->typeName = Text("GameTest.SaveProbe");
        plain->fieldValues = qv::New<System::Collections::Generic::List<qv::Ref<SavedFieldValue>>>();
        plain->fieldValues->Add(qv::New<SavedFieldValue>(Text("count"), qv::BoxOf(int32_t(-5))));
        // Markup characters, quotes, a line break and a tab must all be escaped, or the text would
        // come back changed or break the document.
        plain->fieldValues->Add(qv::New<SavedFieldValue>(Text("label"), Text("x<&>\"y\"\n\t z")));
        plain->fieldValues->Add(
            qv::New<SavedFieldValue>(Text("offset"), qv::BoxOf(TarvoEngine::Vector3{1.5f, -0.f, 3e-7f})));
        plain->fieldValues->Add(qv::New<SavedFieldValue>(Text("flag"), qv::BoxOf(true)));
        // A field without a value still counts: the list must come back with five entries, the
        // last one null.
        plain->fieldValues->Add(qv::New<SavedFieldValue>(Text("none"), nullptr));
        doc->states->Add(plain);
        auto item = qv::New<GameTest::ProbeItemState>();
        item->objectName = Text("Dial");
        item->typeName = Text("GameTest.ProbeItem");
        item->Turns = 12;
        doc->states->Add(item);
        auto floats = qv::New<FloatRecord>();
        floats->objectName = Text("Clock");
        floats->typeName = Text("GameTest.FloatSaveable");
        floats->negativeZero = -0.f;
        // This is the smallest positive float, a denormal, which is lost if it is written with too
        // few digits or flushed to zero.
        floats->smallest = 1e-45f;
        floats->largest = 3.4e38f;
        // 0.1 has no exact binary form, so it comes back equal only if enough digits are written
        // for a double.
        floats->precise = 0.1;
        floats->text = System::String::FromUtf16(u"face \U0001F600 \u00e9");
        doc->states->Add(floats);
        return doc;
    }
    std::string SlotPath(int slot) const { return SaveManager::GetLocalSlotPath(slot); }
    static std::string Decompressed(const std::string& path)
    {
        std::string bytes = ReadBytes(path);
        std::vector<uint8_t> out;
        std::string error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(
            Game::LzfCodec::Decompress(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error))
            << error;
        return std::string(out.begin(), out.end());
    }
};

TEST_F(SaveFileTest, ProgressAndALevelStateOfThreeRecordClassesReadBackEqual)
{
    std::string error;
    const std::string path = SlotPath(2);
    ASSERT_TRUE(SaveManager::WriteSaveFile(path, Progress(), ThreeClasses(), error)) << error;

    qv::Ref<SlotRecord> p;
    // Progress and level state are read by two separate calls on the same file.
    ASSERT_EQ(SaveManager::TryReadProgress(path, p), SaveManager::kReadOk);
    EXPECT_EQ(p->name->ToUtf8(), "Lantern game");
    EXPECT_EQ(p->furthestLevel, 4);
    EXPECT_EQ(p->currentLevel, 3);
    EXPECT_TRUE(p->oneShotShown);
    ASSERT_EQ(p->checkpoints->get_Count(), 2);
    EXPECT_EQ(p->checkpoints->get_Item(0), Game::GameProgress::CheckpointId(Text("Cellar")));
    EXPECT_EQ(p->checkpoints->get_Item(1), -17);
    ASSERT_FALSE(p->options.IsNull());
    EXPECT_EQ(p->options->Volume, 7);
    EXPECT_FALSE(p->options->HintsEnabled);

    qv::Ref<LevelStateDocument> doc = SaveManager::LoadLevelStateFile(path);
    ASSERT_FALSE(doc.IsNull());
    EXPECT_EQ(doc->version, 1);
    EXPECT_EQ(doc->levelName->ToUtf8(), "Seance_Cabinet");
    ASSERT_EQ(doc->states->get_Count(), 3);

    qv::Ref<SavedState> plain = doc->states->get_Item(0);
    // The exact class is compared, since a derived record would also pass a cast to the base.
    EXPECT_EQ(plain->GetClass(), qv::TypeOf<SavedState>());
    EXPECT_EQ(plain->objectName->ToUtf8(), "Drawer");
    ASSERT_EQ(plain->fieldValues->get_Count(), 5);
    qv::Ref<System::Object> count = plain->fieldValues->get_Item(0)->value;
    // Asserted before the value is read: the next line takes the box's raw memory as an int32_t,
    // which is valid only for this class.
    ASSERT_EQ(count->GetClass(), qv::TypeOf<int32_t>());
    EXPECT_EQ(*static_cast<int32_t*>(static_cast<qv::Box*>(count.get())->Value()), -5);
    EXPECT_EQ(qv::Cast<System::String>(plain->fieldValues->get_Item(1)->value)->ToUtf8(), "x<&>\"y\"\n\t z");
    qv::Ref<System::Object> offset = plain->fieldValues->get_Item(2)->value;
    ASSERT_EQ(offset->GetClass(), qv::TypeOf<TarvoEngine::Vector3>());
    auto v = *static_cast<TarvoEngine::Vector3*>(static_cast<qv::Box*>(offset.get())->Value());
    // Bits are compared so that the sign of -0 in y and the last digit of 3e-7 in z both count.
    EXPECT_EQ(FloatBits(v.x), FloatBits(1.5f));
    EXPECT_EQ(FloatBits(v.y), FloatBits(-0.f));
    EXPECT_EQ(FloatBits(v.z), FloatBits(3e-7f));
    EXPECT_EQ(plain->fieldValues->get_Item(3)->value->GetClass(), qv::TypeOf<bool>());
    EXPECT_TRUE(plain->fieldValues->get_Item(4)->value.IsNull());

    auto item = qv::As<GameTest::ProbeItemState>(doc->states->get_Item(1));
    ASSERT_FALSE(item.IsNull());
    EXPECT_EQ(item->Turns, 12);

    auto floats = qv::As<FloatRecord>(doc->states->get_Item(2));
    ASSERT_FALSE(floats.IsNull());
    EXPECT_EQ(FloatBits(floats->negativeZero), FloatBits(-0.f));
    EXPECT_EQ(FloatBits(floats->smallest), FloatBits(1e-45f));
    EXPECT_EQ(FloatBits(floats->largest), FloatBits(3.4e38f));
    EXPECT_EQ(floats->precise, 0.1);
    EXPECT_EQ(floats->text->View(), std::u16string_view(u"face \U0001F600 \u00e9"));
    // A good file must read without leaving lines of either kind in the log.
    EXPECT_EQ(LinesOf('0') + LinesOf('2'), 0u);
}

TEST_F(SaveFileTest, EveryCharacterAStringCanHoldSurvivesSaveLoadAndSaveAgain)
{
    // Characters XML does not allow raw, and their neighbours, in the slot's name and in a state's
    // text: the file read back gives the same strings, and writing them again the same bytes.
    std::vector<std::pair<std::string, std::u16string>> cases = {
        {"U+0000", std::u16string(1, u'\0')},
        {"U+007F", u"\u007F"},
        {"U+FFFE", u"\uFFFE"},
        {"U+FFFF", u"\uFFFF"},
        {"high surrogate", std::u16string(1, char16_t(0xD800))},
        {"low surrogate", std::u16string(1, char16_t(0xDFFF))},
        {"reversed pair", {char16_t(0xDC00), char16_t(0xD800)}},
        {"pair", u"\U0001F600"}};
    // Adds the 31 characters from 1 to 0x1F, which makes 39 cases with the eight above. Tab, line
    // feed and carriage return are allowed raw in XML, but a parser turns a raw carriage return
    // into a line feed, so that one needs escaping too.
    for (char16_t c = 1; c < 0x20; ++c)
        cases.push_back({"U+" + std::to_string(int(c)), std::u16string(1, c)});
    const std::string path = SlotPath(1);
    for (const auto& [label, character] : cases)
    {
        // The character stands both inside and at the end of the text, so cutting the text short
        // and trimming its end would both show.
        const std::u16string text = u"a" + character + u"b" + character;
        qv::Ref<SlotRecord> progress = Progress();
        progress->name = System::String::FromUtf16(text);
        qv::Ref<LevelStateDocument> doc = ThreeClasses();
        qv::As<FloatRecord>(doc->states->get_Item(2))->text = System::String::FromUtf16(text);
        std::string error;
        ASSERT_TRUE(SaveManager::WriteSaveFile(path, progress, doc, error)) << label << ": " << error;
        const std::string first = ReadBytes(path);

        qv::Ref<SlotRecord> read;
        ASSERT_EQ(SaveManager::TryReadProgress(path, read), SaveManager::kReadOk) << label;
        EXPECT_EQ(read->name->View(), text) << label;
        qv::Ref<LevelStateDocument> readDoc = SaveManager::LoadLevelStateFile(path);
        ASSERT_FALSE(readDoc.IsNull()) << label;
        EXPECT_EQ(qv::As<FloatRecord>(readDoc->states->get_Item(2))->text->View(), text) << label;

        // What was read is written over the same file. Equal bytes show that nothing was lost and
        // that the writer gives the same output for the same data.
        ASSERT_TRUE(SaveManager::WriteSaveFile(path, read, readDoc, error)) << label << ": " << error;
        EXPECT_EQ(ReadBytes(path), first) << label;
    }
    EXPECT_EQ(LinesOf('0') + LinesOf('2'), 0u);
}

TEST_F(SaveFileTest, OlderFilesWithRawControlCharactersStillRead)
{
    // Raw control bytes (what a file holding U+0000 has had to be to read at all) read as before.
    const std::string xml = std::string("<?xml version=\"1.0\"?><SlotRecord><name>A") + '\0' +
                            "\x01"
                            "B</name>" +
                            "<furthestLevel>2</furthestLevel></SlotRecord>";
    // The size counts the embedded zero byte as well, so the header's length covers the whole XML.
    // With no level state the offset is simply the end of the content.
    WritePacked(SlotPath(0),
                HeaderBytes(SaveFileHeader::kCurrentVersion, int32_t(xml.size()), 0, 16 + int32_t(xml.size())) + xml);
    qv::Ref<SlotRecord> p;
    ASSERT_EQ(SaveManager::TryReadProgress(SlotPath(0), p), SaveManager::kReadOk);
    // The length 4 is given explicitly, because a view made from the pointer alone would stop at
    // the zero and hold only "A".
    EXPECT_EQ(p->name->View(), std::u16string_view(u"A\0\u0001B", 4));
    EXPECT_EQ(p->furthestLevel, 2);
}

TEST_F(SaveFileTest, WithoutALevelStateTheHeaderSaysSoAndTheReadGivesNullQuietly)
{
    std::string error;
    const std::string path = SlotPath(0);
    ASSERT_TRUE(SaveManager::WriteSaveFile(path, Progress(), nullptr, error)) << error;
    std::string content = Decompressed(path);
    ASSERT_GE(content.size(), 16u);
    SaveFileHeader h = SaveFileHeader::Read(reinterpret_cast<const uint8_t*>(content.data()));
    EXPECT_EQ(h.version, 2);
    EXPECT_EQ(h.levelStateLength, 0);
    // Even with length 0 the offset is filled in and points just past the progress, which here is
    // the end of the content.
    EXPECT_EQ(h.levelStateOffset, 16 + h.progressLength);
    EXPECT_EQ(size_t(h.progressLength), content.size() - 16);
    // A save without a level state is a normal case, so the null comes without a warning, unlike
    // the null for a damaged file.
    EXPECT_TRUE(SaveManager::LoadLevelStateFile(path).IsNull());
    EXPECT_EQ(LinesOf('0') + LinesOf('2'), 0u);
}

TEST_F(SaveFileTest, OtherVersionsAreRejectedWithOneWarningNamingTheFile)
{
    // The neighbours of the current version 2 are tried, one older and one newer.
    for (int32_t version : {1, 3})
    {
        // The log is emptied in each round so that the counts below belong to one file.
        GameTest::LogLines().clear();
        const std::string path = SlotPath(version);
        const std::string xml = kProgressXml;
        // Lengths, offset and XML are all valid, so the version is the only reason left to refuse
        // the file.
        WritePacked(path, HeaderBytes(version, int32_t(xml.size()), 0, 16 + int32_t(xml.size())) + xml);
        qv::Ref<SlotRecord> p;
        EXPECT_EQ(SaveManager::TryReadProgress(path, p), SaveManager::kReadRejected) << version;
        EXPECT_TRUE(p.IsNull());
        EXPECT_EQ(LinesOf('2'), 1u) << version;
        EXPECT_EQ(LinesWith('2', path), 1u) << version;
    }
}

TEST_F(SaveFileTest, HostileFilesFailWithAWarningNamingThemAndChangeNothing)
{
    const std::string xml = kProgressXml;
    // Several bad headers below are wrong in one respect only. With progress length n + 1 and
    // offset 17 + n the two numbers agree with each other, but the progress ends one byte past the
    // content.
    const int32_t n = int32_t(xml.size());
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<a>";
    for (int i = 0; i < 1000; ++i)
        deep += "</a>";
    std::string deepProgress = "<SlotRecord>" + deep + "</SlotRecord>";
    const std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE SlotRecord [<!ENTITY e \"boom\">]><SlotRecord>"
                            "<name>&e;</name></SlotRecord>";
    // The same reference as in the DTD document, but declared nowhere. Both must be refused.
    const std::string entity = "<SlotRecord><name>&e;</name></SlotRecord>";
    // xsi:type picks the record class, so here the file asks for a class that is not known as a
    // record. The next document names an engine class instead, and that must not be created from a
    // file either.
    const std::string undeclared = "<LevelStateDocument xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                                   "<states><SavedState xsi:type=\"Evil.Payload\" /></states></LevelStateDocument>";
    const std::string engineObject = "<LevelStateDocument xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                                     "<states><SavedState xsi:type=\"TarvoEngine.GameObject\" /></states>"
                                     "</LevelStateDocument>";
    // A small stream that unpacks to a very large output. It starts with one literal byte, and
    // each group of three bytes then repeats the byte before it 7 + 255 + 2 = 264 times. 260,000
    // groups turn about 780 KB into 68,640,001 bytes.
    std::string pastCap = {0x00, 'x'};
    for (int i = 0; i < 260000; ++i)
        pastCap += std::string("\xE0\xFF\x00", 3);
    // Cases written without packing fail while being unpacked and expect kReadFailed. Packed ones
    // unpack well and are judged by their content: kReadRejected for a bad header or progress,
    // kReadOk where only the level state is bad.
    struct Case
    {
        const char* what;
        std::string bytes; // the file as written
        bool pack;         // compress `bytes` first
        int32_t progressResult;
    } cases[] = {
        {"empty file", "", false, SaveManager::kReadFailed},
        {"15 bytes", std::string(15, 'a'), true, SaveManager::kReadRejected},
        {"negative progress length", HeaderBytes(2, -1, 0, 15) + xml, true, SaveManager::kReadRejected},
        {"progress past the end", HeaderBytes(2, n + 1, 0, 17 + n) + xml, true, SaveManager::kReadRejected},
        {"negative level-state length", HeaderBytes(2, n, -4, 16 + n) + xml, true, SaveManager::kReadRejected},
        {"level state past the end", HeaderBytes(2, n, 1, 16 + n) + xml, true, SaveManager::kReadRejected},
        {"offset not after the progress", HeaderBytes(2, n, 0, 8) + xml, true, SaveManager::kReadRejected},
        {"negative offset", HeaderBytes(2, n, 0, -16) + xml, true, SaveManager::kReadRejected},
        {"not LZF", std::string("\x20\x05", 2), false, SaveManager::kReadFailed},
        {"output past the cap", pastCap, false, SaveManager::kReadFailed},
        {"a DTD", HeaderBytes(2, int32_t(dtd.size()), 0, 16 + int32_t(dtd.size())) + dtd, true,
         SaveManager::kReadRejected},
        {"an undefined entity", HeaderBytes(2, int32_t(entity.size()), 0, 16 + int32_t(entity.size())) + entity, true,
         SaveManager::kReadRejected},
        {"1,000-deep XML",
         HeaderBytes(2, int32_t(deepProgress.size()), 0, 16 + int32_t(deepProgress.size())) + deepProgress, true,
         SaveManager::kReadRejected},
        {"an undeclared record class", HeaderBytes(2, n, int32_t(undeclared.size()), 16 + n) + xml + undeclared, true,
         SaveManager::kReadOk},
        {"an engine object as a record", HeaderBytes(2, n, int32_t(engineObject.size()), 16 + n) + xml + engineObject,
         true, SaveManager::kReadOk},
    };
    // A good file in another slot is read all the same.
    std::string error;
    // Read again after each bad file, to show that a refusal leaves no state behind that spoils
    // later reads.
    ASSERT_TRUE(SaveManager::WriteSaveFile(SlotPath(8), Progress(), ThreeClasses(), error)) << error;
    for (const Case& c : cases)
    {
        GameTest::LogLines().clear();
        const std::string path = SlotPath(0);
        if (c.pack)
            WritePacked(path, c.bytes);
        else
            WriteBytes(path, c.bytes);
        // Kept to show that a refused file is neither deleted nor rewritten.
        const std::string before = ReadBytes(path);
        qv::Ref<SlotRecord> p;
        EXPECT_EQ(SaveManager::TryReadProgress(path, p), c.progressResult) << c.what;
        // The output is set only on success; after any other result it stays null.
        EXPECT_EQ(p.IsNull(), c.progressResult != SaveManager::kReadOk) << c.what;
        EXPECT_TRUE(SaveManager::LoadLevelStateFile(path).IsNull()) << c.what;
        // Both reads are counted together. If the progress is refused, each of them warns, which
        // makes two lines; if only the level state is bad, the progress read stays quiet and there
        // is one.
        EXPECT_EQ(LinesWith('2', path), c.progressResult == SaveManager::kReadOk ? 1u : 2u) << c.what;
        EXPECT_EQ(ReadBytes(path), before) << c.what;
        qv::Ref<SlotRecord> other;
        EXPECT_EQ(SaveManager::TryReadProgress(SlotPath(8), other), SaveManager::kReadOk) << c.what;
        EXPECT_FALSE(SaveManager::LoadLevelStateFile(SlotPath(8)).IsNull()) << c.what;
    }
}

TEST_F(SaveFileTest, AMissingFileIsResultThreeWithOneWarning)
{
    qv::Ref<SlotRecord> p;
    EXPECT_EQ(SaveManager::TryReadProgress(SlotPath(5), p), SaveManager::kReadMissing);
    EXPECT_EQ(LinesWith('2', SlotPath(5)), 1u);
    SaveManager::DeleteSlot(5); // nothing there: nothing happens
    // Still the one warning from the read: deleting a missing slot adds none.
    EXPECT_EQ(LinesOf('2'), 1u);
}

TEST_F(SaveFileTest, SlotNamesAndTheFirstFreeSlot)
{
    // All negative numbers tried share one file name, and it differs from that of slot 0.
    EXPECT_EQ(SaveManager::GetSlotFileName(-1), SaveManager::GetSlotFileName(-7));
    EXPECT_NE(SaveManager::GetSlotFileName(-1), SaveManager::GetSlotFileName(0));
    EXPECT_EQ(SaveManager::GetSlotFileName(4), "slot4.save");
    std::string error;
    // Fills slots 0 to 8. With all nine taken the search answers -1, and once slot 3 is deleted it
    // answers 3.
    for (int slot = 0; slot < 9; ++slot)
        ASSERT_TRUE(SaveManager::WriteSaveFile(SlotPath(slot), Progress(), nullptr, error)) << error;
    EXPECT_EQ(SaveManager::FindFreeSlot(), -1);
    SaveManager::DeleteSlot(3);
    EXPECT_FALSE(SaveManager::SlotExists(3));
    EXPECT_EQ(SaveManager::FindFreeSlot(), 3);
    EXPECT_TRUE(SaveManager::IsSlotReady(4));
}

TEST_F(SaveFileTest, NamedStateNamesAreCheckedAndABadOneWritesNothing)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Managers");
    qv::Ref<Game::GameController> controller = Add<Game::GameController>(go);
    // Named states belong to the current level, so the level's name has to be set before any of
    // them is saved or listed.
    controller->set_CurrentLevelName(Text("Seance_Desk"));
    qv::Ref<SaveManager> saver = Add<SaveManager>(go);
    EXPECT_TRUE(SaveManager::ListLevelStates().empty());
    // Separators, a leading dot, an empty name and non-ASCII bytes are refused. Letters, digits,
    // spaces, underscores, dots and dashes pass.
    struct Case
    {
        const char* name;
        bool valid;
    } cases[] = {{"../x", false},       {"a/b", false},  {".h", false},      {"", false},
                 {"ok name_1.-", true}, {"a\\b", false}, {"\xc3\xa9", false}};
    // The limit is 64 characters: 65 is refused and 64 is accepted.
    std::string tooLong(65, 'a');
    EXPECT_FALSE(SaveManager::IsValidStateName(tooLong));
    EXPECT_TRUE(SaveManager::IsValidStateName(std::string(64, 'a')));
    EXPECT_FALSE(saver->SaveNamedLevelState(tooLong));
    for (const Case& c : cases)
    {
        EXPECT_EQ(SaveManager::IsValidStateName(c.name), c.valid) << c.name;
        if (!c.valid)
        {
            // The save must refuse the name itself, without relying on its caller to have checked
            // it. The empty list after the loop shows that nothing was written.
            EXPECT_FALSE(saver->SaveNamedLevelState(c.name)) << c.name;
        }
    }
    EXPECT_TRUE(SaveManager::ListLevelStates().empty());
    EXPECT_TRUE(saver->SaveNamedLevelState("before the door"));
    // Saving takes the bare name, while listing, loading and deleting use the file name with its
    // extension.
    EXPECT_EQ(SaveManager::ListLevelStates(), std::vector<std::string>{"before the door.save"});
    // Loading and deleting check the name too, so a path that leads out of the level's folder is
    // refused there as well.
    EXPECT_FALSE(saver->LoadNamedLevelState("../before the door.save"));
    EXPECT_TRUE(saver->LoadNamedLevelState("before the door.save"));
    EXPECT_FALSE(SaveManager::DeleteLevelState("../slot0.save"));
    EXPECT_TRUE(SaveManager::DeleteLevelState("before the door.save"));
    EXPECT_TRUE(SaveManager::ListLevelStates().empty());
    // A level name that cannot be a folder: no named states at all.
    controller->set_CurrentLevelName(Text("../up"));
    // The state's name is fine here; the save fails because of the level's name alone.
    EXPECT_FALSE(saver->SaveNamedLevelState("fine"));
}

// A writer killed at any moment leaves the old file or the whole new one: never a part.
TEST_F(SaveFileTest, AWriterKilledMidSaveLeavesTheOldFileReadable)
{
    std::string error;
    const std::string path = SlotPath(1);
    ASSERT_TRUE(SaveManager::WriteSaveFile(path, Progress(), ThreeClasses(), error)) << error;
    const std::string old = ReadBytes(path);
    // New content: large enough that a kill often lands inside the write.
    std::string big(4 << 20, '\0');
    // A fixed seed gives the same content in each run.
    std::mt19937 rng(3);
    for (char& c : big)
        c = char(rng());
    // The same bytes as big, held twice: the vector is what gets written, and the string is what
    // the file is compared with.
    std::vector<uint8_t> next(big.begin(), big.end());

    // Killed between the flushed temporary and the rename.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Set after the fork, so the hook exists only in the child's memory and later saves of
        // this process are not affected. SIGKILL cannot be caught, so no cleanup code gets to run.
        System::IO::File::s_BeforeRenameHook = [](const std::string&) { ::kill(::getpid(), SIGKILL); };
        std::string e;
        System::IO::File::WriteAllBytesAtomic(path, next.data(), next.size(), e);
        // Reached only if the hook did not fire. The child then ends normally, without running the
        // test program's exit code, and the signal check in the parent fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(path), old);
    qv::Ref<SlotRecord> p;
    EXPECT_EQ(SaveManager::TryReadProgress(path, p), SaveManager::kReadOk);

    // Killed at random moments of the write.
    std::mt19937 when(5);
    for (int round = 0; round < 12; ++round)
    {
        // The child writes the new content over and over, and the parent kills it after 0 to
        // 19,999 microseconds, so the kill lands at a different point in each round.
        pid_t c = fork();
        ASSERT_GE(c, 0);
        if (c == 0)
        {
            std::string e;
            for (;;)
                System::IO::File::WriteAllBytesAtomic(path, next.data(), next.size(), e);
        }
        ::usleep(useconds_t(when() % 20000));
        ::kill(c, SIGKILL);
        // Waiting makes sure that the child is gone before the file is read; otherwise it could
        // still be replacing it.
        ASSERT_EQ(waitpid(c, &status, 0), c);
        const std::string now = ReadBytes(path);
        // Either content is right. Once a round has got as far as a rename, the file holds the new
        // content and stays that way in later rounds. The comparison is done inside EXPECT_TRUE so
        // that a failure prints the size and not 4 MB of bytes.
        EXPECT_TRUE(now == old || now == big) << "round " << round << ": " << now.size() << " bytes";
    }
}

TEST_F(SaveFileTest, AReadOnlyFolderKeepsTheOldFile)
{
    // Root may write into the folder whatever its mode, so the save would succeed and the test
    // would show nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    std::string error;
    const std::string path = SlotPath(6);
    ASSERT_TRUE(SaveManager::WriteSaveFile(path, Progress(), nullptr, error)) << error;
    const std::string old = ReadBytes(path);
    const std::string folder = SaveManager::GetLocalFolder();
    // Takes away the right to create files in the folder, while the save file itself stays
    // writable. A save that wrote straight into the old file would therefore still get through and
    // change it.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // An EXPECT, so that the folder's mode is restored even when this fails; a folder left
    // read-only could not be emptied afterwards.
    EXPECT_FALSE(SaveManager::WriteSaveFile(path, Progress(), ThreeClasses(), error));
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadBytes(path), old);
}
} // namespace

namespace
{
// Mutated save files (bytes of the packed file, and of the content repacked so the XML itself is
// mutated) go through every reader: refusals only, never a crash or a sanitizer report.
TEST_F(SaveFileTest, MutatedSaveFilesAreRefusedCleanly)
{
    std::vector<std::vector<uint8_t>> seeds = GameTest::SaveFileFuzzSeeds();
    // The seed maker returns fewer files when something fails, and an empty list would make the
    // modulo below divide by zero.
    ASSERT_EQ(seeds.size(), 2u);
    std::mt19937 rng(23);
    // Fewer rounds under the collector's torture mode, where every allocation collects.
    const int rounds = std::getenv("QV_GC_TORTURE") != nullptr ? 150 : 1500;
    for (int round = 0; round < rounds; ++round)
    {
        std::vector<uint8_t> bytes = seeds[size_t(round) % seeds.size()];
        const bool inner = round % 2 == 1;
        // The content is unpacked first so that the edits hit the header and the XML. Edits to the
        // packed bytes mostly test the unpacking.
        if (inner)
        {
            std::vector<uint8_t> content;
            std::string error;
            ASSERT_TRUE(Game::LzfCodec::Decompress(bytes.data(), bytes.size(), content, error));
            bytes = content;
        }
        const int edits = 1 + int(rng() % 4);
        // One to four edits are made. The loop ends early once nothing is left, since the position
        // is taken modulo the size.
        for (int e = 0; e < edits && !bytes.empty(); ++e)
        {
            size_t at = rng() % bytes.size();
            switch (rng() % 4)
            {
            case 0:
                bytes[at] = uint8_t(rng());
                break;
            case 1:
                bytes.erase(bytes.begin() + long(at));
                break;
            case 2:
                // Inserts one of eleven characters, nearly all of them XML punctuation, to break
                // tags, entities and attributes more often than random bytes would.
                bytes.insert(bytes.begin() + long(at), uint8_t("<>&;#x/\"'!?"[rng() % 11]));
                break;
            default:
                // Cuts the data off at the chosen place. A position of 0 leaves it empty.
                bytes.resize(at);
                break;
            }
        }
        // Packed again, because the run below starts by unpacking and would otherwise mostly stop
        // there.
        if (inner)
            bytes = Game::LzfCodec::Compress(bytes);
        // There is no result to check: a refusal just returns, and a failure shows as a crash, a
        // sanitizer report or an exception.
        GameTest::FuzzSaveFileOnce(bytes.data(), bytes.size());
    }
}
} // namespace
