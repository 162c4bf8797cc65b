/*
 * Checks the lookup of string resources in Windows executables. Most tests assemble a minimal PE32
 * image in memory, open it and ask for strings by id; because the builder reports where key fields
 * landed, a test can overwrite one field and see whether opening or only the lookup fails. Another
 * test supplies the bytes through a callback that starts to throw. The last one compiles a real
 * PE32+ program with mingw-w64 and also tries each shorter prefix of it.
 */
#include "platform/pe_resources.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::PeStringResources;

// Writes little-endian and grows the string with zeros when the field lies past its end. Calling
// it with at equal to size() therefore appends, which is how the string data is built.
void Put16(std::string& image, std::size_t at, std::uint32_t value) {
    if (image.size() < at + 2) image.resize(at + 2, '\0');
    image[at] = static_cast<char>(value & 0xFF);
    image[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& image, std::size_t at, std::uint32_t value) {
    Put16(image, at, value & 0xFFFF);
    Put16(image, at + 2, value >> 16);
}

// A small PE32 image built by hand: one section ".rsrc" at RVA 0x1000 (file
// offset 0x200) holding a resource tree of RT_STRING blocks, so that single
// fields can be spoiled where a real linker would never put them.
struct StringBlock {
    // Block 1 holds ids 0 to 15 and block 2 ids 16 to 31; id 17 is in block 17 / 16 + 1 = 2, at
    // index 17 % 16 = 1.
    std::uint16_t block_id;                       // string id / 16 + 1
    std::vector<std::uint16_t> languages;         // one copy of the strings per language
    std::array<std::u16string, 16> strings;       // the same text in every language, tagged below
};

// Both offsets count from the start of the image, not of the section, so they can be passed
// straight to Put16 and Put32 to damage a field.
struct BuiltImage {
    std::string bytes;
    std::size_t first_data_entry = 0;  // file offset of the first data entry
    std::size_t first_string_data = 0;  // file offset of the first block's data
};

// An RVA in the section becomes a file offset by subtracting kSectionRva and adding kSectionFile:
// 0x1048 is at 0x248.
constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::size_t kSectionFile = 0x200;

// Works out all offsets first and writes afterwards, since each table points forward to the next
// level. With one block in one language the name table is at 24, the language table at 48, the
// data entry at 72 and the strings at 88, all relative to the section.
BuiltImage BuildImage(const std::vector<StringBlock>& blocks, bool named_type_first = false) {
    BuiltImage built;
    std::string& image = built.bytes;
    image.assign(kSectionFile, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, 0x40);
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    Put16(image, 0x44, 0x14C);  // i386
    Put16(image, 0x46, 1);      // one section
    Put16(image, 0x54, 224);    // size of the optional header
    // The PE header at 0x40 has a 4-byte signature and a 20-byte file header, so the optional
    // header begins at 0x40 + 24 = 0x58. Its 224 bytes are 96 of fixed fields and 16 directories
    // of 8 bytes.
    const std::size_t optional = 0x58;
    Put16(image, optional, 0x10B);
    Put32(image, optional + 60, kSectionFile);  // size of headers
    Put32(image, optional + 92, 16);            // data directories

    // The resource section, laid out as: type table, name table, language
    // tables, data entries, string data.
    std::string rsrc;
    // A directory table has a 16-byte header followed by 8-byte entries. Only the two entry counts
    // are set; the other header fields stay zero from the growth in Put16.
    auto table = [&](std::size_t at, std::uint16_t named, std::uint16_t ids) {
        Put16(rsrc, at + 12, named);
        Put16(rsrc, at + 14, ids);
    };
    const std::size_t type_entries = named_type_first ? 2 : 1;
    const std::size_t name_table = 16 + 8 * type_entries;
    std::size_t next = name_table + 16 + 8 * blocks.size();
    std::vector<std::size_t> language_tables;
    for (const StringBlock& b : blocks) {
        language_tables.push_back(next);
        next += 16 + 8 * b.languages.size();
    }
    std::vector<std::size_t> data_entries;
    // The data entries follow all language tables, 16 bytes each, in block order and then language
    // order; the writing loop below walks the same order with data_index, and the two must stay in
    // step.
    for (const StringBlock& b : blocks)
        for (std::size_t l = 0; l < b.languages.size(); ++l, next += 16) data_entries.push_back(next);

    // Named entries are counted apart from id entries and come before them in the table.
    table(0, named_type_first ? 1 : 0, 1);
    std::size_t entry = 16;
    if (named_type_first) {
        // A named type whose name offset points at nothing useful; it must be
        // skipped, and its low 16 bits (6) must not be taken for RT_STRING.
        Put32(rsrc, entry, 0x80000006u);
        Put32(rsrc, entry + 4, 0x80000000u | static_cast<std::uint32_t>(name_table));
        entry += 8;
    }
    Put32(rsrc, entry, 6);  // RT_STRING
    // The high bit marks an offset to a further table. The language entries below leave it clear
    // because they lead to data entries.
    Put32(rsrc, entry + 4, 0x80000000u | static_cast<std::uint32_t>(name_table));
    table(name_table, 0, static_cast<std::uint16_t>(blocks.size()));
    std::size_t data_index = 0;
    std::string strings_area;
    const std::size_t strings_start = next;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const StringBlock& b = blocks[i];
        Put32(rsrc, name_table + 16 + 8 * i, b.block_id);
        Put32(rsrc, name_table + 16 + 8 * i + 4, 0x80000000u | static_cast<std::uint32_t>(language_tables[i]));
        table(language_tables[i], 0, static_cast<std::uint16_t>(b.languages.size()));
        for (std::size_t l = 0; l < b.languages.size(); ++l, ++data_index) {
            // Languages are written in the order given, which lets a test put the neutral one
            // second.
            Put32(rsrc, language_tables[i] + 16 + 8 * l, b.languages[l]);
            Put32(rsrc, language_tables[i] + 16 + 8 * l + 4, static_cast<std::uint32_t>(data_entries[data_index]));
            // The block's strings, each tagged with its language's low byte as
            // a last unit when the text is not empty, so tests see which copy won.
            std::string data;
            for (const std::u16string& s : b.strings) {
                std::u16string text = s;
                // Language 0 adds 'a' and 0x409 adds 'j' (low four bits 9). A block with a single
                // language keeps its text untagged, so its strings can be compared as written.
                if (!text.empty() && b.languages.size() > 1) text += static_cast<char16_t>(u'a' + (b.languages[l] & 0x0F));
                // Each string is a 16-bit count of units followed by the units, with no
                // terminator. An empty string still writes its zero count, because a string is
                // found by stepping over those before it in the block.
                Put16(data, data.size(), static_cast<std::uint32_t>(text.size()));
                for (const char16_t unit : text) Put16(data, data.size(), unit);
            }
            const std::size_t data_offset = strings_start + strings_area.size();
            strings_area += data;
            // Unlike the table offsets, which are relative to the resource section, a data entry
            // holds an RVA, hence the added kSectionRva.
            Put32(rsrc, data_entries[data_index], kSectionRva + static_cast<std::uint32_t>(data_offset));
            Put32(rsrc, data_entries[data_index] + 4, static_cast<std::uint32_t>(data.size()));
        }
    }
    // Only the first 8 of the last data entry's 16 bytes have been written. Without this padding
    // the strings would start 8 bytes before the place the data entries name, at 80 instead of 88
    // in the one-block case.
    rsrc.resize(strings_start, '\0');
    rsrc += strings_area;

    // The resource directory is number 2 of the data directories, so it lies at 96 + 2 * 8 in the
    // optional header: the RVA first, then the size.
    Put32(image, optional + 96 + 16, kSectionRva);  // resource directory
    Put32(image, optional + 96 + 20, static_cast<std::uint32_t>(rsrc.size()));
    const std::size_t section = optional + 224;
    image.replace(section, 5, ".rsrc");
    Put32(image, section + 8, static_cast<std::uint32_t>(rsrc.size()));
    Put32(image, section + 12, kSectionRva);
    Put32(image, section + 16, static_cast<std::uint32_t>(rsrc.size()));
    Put32(image, section + 20, kSectionFile);
    // The last header field ends at 0x150, inside the 0x200 bytes set aside, so the section data
    // begins exactly where its header says.
    image.resize(kSectionFile, '\0');
    image += rsrc;
    built.first_data_entry = data_entries.empty() ? 0 : kSectionFile + data_entries[0];
    built.first_string_data = kSectionFile + strings_start;
    return built;
}

// Gives nullopt both for an image that does not open and for an absent string; a test that must
// tell these apart uses PeStringResources itself.
std::optional<std::u16string> Load(const std::string& image, std::uint32_t id, std::size_t max_units = 100) {
    PeStringResources resources;
    if (!resources.Open(image)) return std::nullopt;
    return resources.LoadString(id, max_units);
}

StringBlock FirstBlock() {
    StringBlock b{1, {0x409}, {}};
    b.strings[1] = u"40000";
    b.strings[2] = u"abc";
    b.strings[15] = u"last";
    return b;
}

TEST(PeStringResources, FindsStringsOfAHandBuiltImage) {
    StringBlock second{2, {0x409}, {}};
    second.strings[1] = u"seventeen";  // id 17
    const std::string image = BuildImage({FirstBlock(), second}).bytes;
    struct Case {
        std::uint32_t id;
        std::size_t max_units;
        std::optional<std::u16string> expected;
    };
    // A limit below the string's length cuts the text instead of failing: id 1 with 3 units gives
    // "400", while 5 units fit exactly.
    const Case cases[] = {
        {1, 100, u"40000"},   {1, 5, u"40000"},  {1, 3, u"400"},       {2, 100, u"abc"},
        {15, 100, u"last"},   {17, 100, u"seventeen"},                 {17, 5, u"seven"},
        {0, 100, std::nullopt},   // empty string: absent
        {3, 100, std::nullopt},   // empty in a present block
        {16, 100, std::nullopt},  // block 2, first string empty
        {33, 100, std::nullopt},  // block 3 does not exist
        {65535, 100, std::nullopt},
        {65536, 100, std::nullopt},  // beyond the 16-bit ids
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Load(image, c.id, c.max_units), c.expected);
    }
}

TEST(PeStringResources, PrefersTheNeutralLanguageElseTheFirst) {
    StringBlock neutral_second{1, {0x409, 0x000}, {}};
    neutral_second.strings[1] = u"1";
    // Language 0 wins although 0x409 stands before it in the table.
    EXPECT_EQ(Load(BuildImage({neutral_second}).bytes, 1), u"1a");  // tagged with language 0

    StringBlock no_neutral{1, {0x419, 0x409}, {}};
    no_neutral.strings[1] = u"1";
    EXPECT_EQ(Load(BuildImage({no_neutral}).bytes, 1), u"1j");  // 0x419: the first entry
}

TEST(PeStringResources, SkipsNamedTypeEntries) {
    EXPECT_EQ(Load(BuildImage({FirstBlock()}, /*named_type_first=*/true).bytes, 1), u"40000");
}

TEST(PeStringResources, DamagedImagesGiveNothing) {
    const BuiltImage good = BuildImage({FirstBlock()});
    ASSERT_EQ(Load(good.bytes, 2), u"abc");
    // Each case spoils one field. opens tells whether the damage already shows when the image is
    // opened; either way string 2 must not be found.
    struct Damage {
        const char* description;
        std::size_t at;
        int width;  // bytes of the field overwritten: 2 or 4
        std::uint32_t value;
        bool opens;
    };
    const std::size_t optional = 0x58;
    // Offsets from kSectionFile rely on the layout without a named type: the type entry at 16, the
    // name table at 24 with its id count at 14. String 2 is reached only past strings 0 and 1, so
    // a data size of 6 leaves 2 bytes for the 10 of "40000", and the spoiled count at offset 2 is
    // that of string 1.
    const Damage cases[] = {
        {"no MZ", 0, 2, 0x5A4E, false},
        {"PE header beyond the file", 0x3C, 4, 0x7FFFFFF0u, false},
        {"no PE signature", 0x40, 4, 0x4551, false},  // "QE\0\0"
        {"unknown optional-header magic", optional, 2, 0x107, false},
        {"optional header too short for the magic", 0x54, 2, 1, false},
        {"section table beyond the file", 0x46, 2, 0xFFFF, false},
        {"no resource directory entry", optional + 92, 4, 2, true},
        {"resource directory outside every section", optional + 112, 4, 0x9000, true},
        {"data entry points past the section", good.first_data_entry, 4, kSectionRva + 0x5000, true},
        {"data entry at the very top of the address space", good.first_data_entry, 4, 0xFFFFFFFEu, true},
        {"data size too small for the strings", good.first_data_entry + 4, 4, 6, true},
        {"a string count that runs past the block", good.first_string_data + 2, 2, 0xFFFF, true},
        {"the name table claims 65535 ids", kSectionFile + 24 + 14, 2, 0xFFFF, true},
        {"type entry not a directory", kSectionFile + 16 + 4, 4, 24, true},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.description);
        // Each case starts from a fresh copy, so damage does not add up.
        std::string image = good.bytes;
        if (d.width == 4)
            Put32(image, d.at, d.value);
        else
            Put16(image, d.at, d.value);
        PeStringResources resources;
        EXPECT_EQ(resources.Open(image), d.opens);
        EXPECT_EQ(resources.LoadString(2, 100), std::nullopt);
    }
}

TEST(PeStringResources, AReadFailureLeavesTheReader) {
    const std::string image = BuildImage({FirstBlock()}).bytes;
    PeStringResources resources;
    bool fail = false;
    ASSERT_TRUE(resources.Open([&](std::uint64_t offset, void* buffer, std::size_t count) -> std::size_t {
        if (fail) throw std::runtime_error("read failed");
        // This test must come first: with an offset past the end the subtraction below would wrap
        // round to a huge count.
        if (offset >= image.size()) return 0;
        const std::size_t n = std::min<std::size_t>(count, image.size() - offset);
        std::memcpy(buffer, image.data() + offset, n);
        return n;
    }));
    // The switch is thrown only after a successful Open, so the exception has to come from a read
    // made by LoadString and pass through it unchanged.
    fail = true;
    EXPECT_THROW(resources.LoadString(1, 5), std::runtime_error);
}

// A real Windows executable from mingw-w64 (windres for the string table,
// gcc for the PE32+ image).
std::string BuildMingwExecutable(const test_support::TempDir& dir, const std::string& rc_body) {
    // END follows rc_body directly, so the body must finish with a newline of its own.
    test_support::WriteFile(dir / "strings.rc", "STRINGTABLE\nBEGIN\n" + rc_body + "END\n");
    test_support::WriteFile(dir / "main.c", "int main(void) { return 0; }\n");
    test_support::Shell("x86_64-w64-mingw32-windres strings.rc -O coff -o strings.o", dir.Path());
    test_support::Shell("x86_64-w64-mingw32-gcc -s -o program.exe main.c strings.o", dir.Path());
    return test_support::ReadFile(dir / "program.exe");
}

TEST(PeStringResources, ReadsAMingwExecutable) {
    REQUIRE_COMMAND("x86_64-w64-mingw32-windres");
    REQUIRE_COMMAND("x86_64-w64-mingw32-gcc");
    test_support::TempDir dir;
    const std::string exe = BuildMingwExecutable(dir, "  1, \"40000\"\n  2, \"abc\"\n  17, \"x17\"\n  4, \"\"\n");
    PeStringResources resources;
    ASSERT_TRUE(resources.Open(exe));
    EXPECT_EQ(resources.LoadString(1, 5), u"40000");
    EXPECT_EQ(resources.LoadString(2, 5), u"abc");
    EXPECT_EQ(resources.LoadString(17, 5), u"x17");
    EXPECT_EQ(resources.LoadString(3, 5), std::nullopt);
    // String 4 is in the table but empty, and it gives the same answer as string 3, which is not
    // defined.
    EXPECT_EQ(resources.LoadString(4, 5), std::nullopt);
    EXPECT_EQ(resources.LoadString(16, 5), std::nullopt);

    // Every truncation of the file: strings come out whole or not at all.
    for (std::size_t length = 0; length < exe.size(); ++length) {
        const std::string prefix = exe.substr(0, length);
        PeStringResources cut;
        if (!cut.Open(prefix)) continue;
        // The two ids lie in different blocks, so a cut may leave one readable and the other not.
        // The limit of 5 covers both texts in full, so a shortened string cannot pass as the
        // limit's work.
        for (const std::uint32_t id : {1u, 17u}) {
            const auto text = cut.LoadString(id, 5);
            if (text) {
                EXPECT_EQ(*text, resources.LoadString(id, 5)) << "length " << length;
            }
        }
    }
}

}  // namespace
