// The configuration image: version recognition, data files, saving, conversion and
// the notifications its owners rely on.
#include "ROM.h"
#include "rom_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace qor {
namespace {

using test::DefaultImage;
using test::TImage;
using test::TScratchDir;

// A module that records what it reports.
struct TWatched {
  // The module under watch. The handlers below capture this, so a TWatched must stay where it was
  // built; a copy or move would leave them pointing at the old object.
  T_ROM_Module M;
  // One entry per RM_Error report, code and message, in the order they arrive.
  std::vector<std::pair<std::int32_t, std::string>> Errors;
  std::vector<std::string> ConvertErrors;
  // Counts calls of the data-flag handler; most tests compare it before and after an operation.
  int Notifications = 0;
  TWatched() {
    // With an RM_Error handler set, failures arrive here as calls; the tests with a bare module
    // show the same report thrown as EROMModuleError instead. The check confirms that the module
    // passes itself as sender.
    M.SetOn_RM_Error([this](T_ROM_Module& sender, std::int32_t code, const std::string& msg) {
      EXPECT_EQ(&sender, &M);
      Errors.emplace_back(code, msg);
    });
    M.SetOn_RM_Convert_Error(
        [this](T_ROM_Module&, const std::string& msg) { ConvertErrors.push_back(msg); });
    M.SetOn_RM_Data_Flag_Changed([this](T_ROM_Module&) { ++Notifications; });
  }
};

// Copies the module's image out through RM_Load_From_ROMMem, so tests can compare whole images
// with ==.
TImage ImageOf(const T_ROM_Module& m) {
  TImage img{};
  m.RM_Load_From_ROMMem(img);
  return img;
}

// The stored checksum is two bytes at ROM_CRC_ADDR, low byte first: a checksum of 0x1F4C sits
// there as 0x4C then 0x1F, as the save test shows on disk.
TEST(ROMModule, ImageChecksumIsStoredLowByteFirst) {
  const TImage img = DefaultImage(ROM_VER_0210);
  EXPECT_EQ(RM_Stored_CRC(img), RM_Image_CRC(img));
  EXPECT_EQ(img[ROM_CRC_ADDR], RM_Image_CRC(img) & 0xFF);
}

TEST(ROMModule, FreshModuleKnowsBothVersionsAndHoldsNothing) {
  TWatched w;
  T_ROM_Module& m = w.M;
  // The supported list holds 2.04 then 2.10; an index outside it, 2 or -1, yields 0 instead of
  // failing.
  EXPECT_EQ(m.ListFullVerCount(), 2);
  EXPECT_EQ(m.GetListFullVer(0), 0x0204);
  EXPECT_EQ(m.GetListFullVer(1), 0x0210);
  EXPECT_EQ(m.GetListFullVer(2), 0);
  EXPECT_EQ(m.GetListFullVer(-1), 0);
  // ActVer is the newest supported version even while CurVer is still the empty TROMVer, since no
  // image has been accepted.
  EXPECT_EQ(m.ActVer(), ROM_VER_0210);
  EXPECT_EQ(m.CurVer(), TROMVer{});
  EXPECT_FALSE(m.DataFlag());
  EXPECT_FALSE(m.RM_File_Opened());
  EXPECT_EQ(m.RM_File_Name(), "");
  EXPECT_EQ(m.RM_Get_FileVersion_Str(), "");
  EXPECT_EQ(m.RM_Get_FileCRC_Str(), "");
  EXPECT_EQ(m.RM_Active_Layout(), nullptr);
  float f = 1;
  // A failed read with no active layout still zeroes its output, so f goes from 1 to 0.
  EXPECT_FALSE(m.RM_Get_Float_Value("TS_Const", f));
  EXPECT_EQ(f, 0.0f);
  EXPECT_FALSE(m.RM_Set_UInt8_Value("TS_Type", 1));
  for (std::uint8_t b : m.RM_ROMMem())
    ASSERT_EQ(b, 0);
  EXPECT_EQ(w.Notifications, 0);

  struct TCheck {
    std::int32_t FullVer, Want;
  };
  // RM_Check_Ver gives the version's 1-based position in the supported list and 0 otherwise:
  // 0x0210 gives 2 and 0x0204 gives 1, while 0, 0x0205 and 0x1002 give 0.
  for (auto c :
       {TCheck{0x0210, 2}, TCheck{0x0204, 1}, TCheck{0, 0}, TCheck{0x0205, 0}, TCheck{0x1002, 0}})
    EXPECT_EQ(m.RM_Check_Ver(c.FullVer), c.Want) << std::hex << c.FullVer;
}

TEST(ROMModule, PageCopiesAreAcceptedThroughTheirVersionsLayout) {
  TWatched w;
  T_ROM_Module& m = w.M;
  TImage page = DefaultImage(ROM_VER_0204);
  page[645] = 17; // Int_MB_Address
  // Accepting an image picks the layout from the version in its header, sets the data flag and
  // makes that version current.
  m.RM_Load_To_ROMMem(page);
  EXPECT_TRUE(m.DataFlag());
  EXPECT_EQ(m.CurVer(), ROM_VER_0204);
  EXPECT_EQ(m.RM_Active_Layout(), m.RM_Layout(0x0204));
  std::uint8_t addr = 0;
  EXPECT_TRUE(m.RM_Get_UInt8_Value("Int_MB_Address", addr));
  EXPECT_EQ(addr, 17);
  float angle = 1;
  EXPECT_FALSE(m.RM_Get_Float_Value("AS_FAngle_X0", angle)); // not in 2.04
  // The unknown name fails the same way as a read with no layout at all, clearing the output.
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(ImageOf(m), page);

  // Writes change the image only: no flag, no notification, no file information.
  const int before = w.Notifications;
  // The write succeeds, but the 2.04 layout limits the value, so 250 reads back as 246.
  EXPECT_TRUE(m.RM_Set_UInt8_Value("Int_MB_Address", 250));
  EXPECT_TRUE(m.RM_Get_UInt8_Value("Int_MB_Address", addr));
  EXPECT_EQ(addr, 246);
  EXPECT_EQ(w.Notifications, before);
  EXPECT_FALSE(m.RM_File_Opened());

  // An unsupported version: code 1, and the image keeps its content, so that no
  // foreign byte is read or written through the 2.04 layout.
  const TImage kept = ImageOf(m);
  TImage foreign = DefaultImage(ROM_VER_0210);
  foreign[ROM_VER_ADDR + 1] = 0x05;
  // Makes the first byte differ from the held image, so a load that copied anything before
  // refusing would show in the comparison below.
  foreign[0] = static_cast<std::uint8_t>(~kept[0]);
  m.RM_Load_To_ROMMem(foreign);
  ASSERT_EQ(w.Errors.size(), 1u);
  // Code 1 is the system error; the held version, flag and layout all stay as they were, and no
  // notification follows.
  EXPECT_EQ(w.Errors[0], std::make_pair(1, std::string("system ROM module error")));
  EXPECT_EQ(ImageOf(m), kept);
  EXPECT_TRUE(m.RM_Get_UInt8_Value("Int_MB_Address", addr));
  EXPECT_EQ(addr, 246);
  EXPECT_EQ(m.CurVer(), ROM_VER_0204);
  EXPECT_TRUE(m.DataFlag());
  EXPECT_EQ(m.RM_Active_Layout(), m.RM_Layout(0x0204));
  EXPECT_EQ(w.Notifications, before);

  T_ROM_Module bare; // no handler: the same report arrives as an exception
  try {
    bare.RM_Load_To_ROMMem(foreign);
    ADD_FAILURE() << "no exception";
  } catch (const EROMModuleError& e) {
    EXPECT_EQ(e.Code(), 1);
    EXPECT_STREQ(e.what(), "system ROM module error");
  }
}

TEST(ROMModule, DamagedFilesAreRefusedWithTheirCodeAndChangeNothing) {
  TScratchDir dir;
  TImage good = DefaultImage(ROM_VER_0210);
  good[645] = 5;
  RM_Set_Header(good, ROM_VER_0210);

  // Sets only the checksum, so that everything else about the image stays as built.
  auto reseal = [](TImage img) {
    const std::uint16_t crc = RM_Image_CRC(img);
    img[ROM_CRC_ADDR] = static_cast<std::uint8_t>(crc & 0xFF);
    img[ROM_CRC_ADDR + 1] = static_cast<std::uint8_t>(crc >> 8);
    return img;
  };
  TImage badCrc = good;
  // Spoils the low checksum byte only; size, header and values stay valid.
  badCrc[ROM_CRC_ADDR] ^= 0x01;
  TImage badId = good;
  badId[ROM_ID_ADDR + 2] = 0x44;
  // Resealed after the change, so the checksum passes and only the identification is wrong.
  badId = reseal(badId);
  TImage ver0205 = good;
  ver0205[ROM_VER_ADDR + 1] = 0x05;
  // Likewise resealed, so version 2.05 is the only fault and gets its own code 4.
  ver0205 = reseal(ver0205);
  TImage flipped = good;
  flipped[100] ^= 0x80; // one bit of a value changed after the checksum was taken

  struct TCase {
    const char* What;
    std::vector<std::uint8_t> Bytes; // empty name: no file at all
    bool Exists;
    std::int32_t Code;
    const char* Msg;
  };
  const std::vector<TCase> cases{
      {"missing", {}, false, 2, "open file error"},
      {"empty", {}, true, 3, "open file: data error"},
      {"1000 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 1000), true, 3,
       "open file: data error"},
      {"1023 bytes", std::vector<std::uint8_t>(good.begin(), good.end() - 1), true, 3,
       "open file: data error"},
      {"bad checksum", {badCrc.begin(), badCrc.end()}, true, 3, "open file: data error"},
      {"flipped bit", {flipped.begin(), flipped.end()}, true, 3, "open file: data error"},
      {"bad identification", {badId.begin(), badId.end()}, true, 3, "open file: data error"},
      {"all zero", std::vector<std::uint8_t>(1024, 0), true, 3, "open file: data error"},
      {"version 0x0205", {ver0205.begin(), ver0205.end()}, true, 4, "open file: version error"},
  };

  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TWatched w;
    // A good file is loaded first, so the refused one can be seen to leave a filled image and its
    // file information untouched.
    ASSERT_TRUE(w.M.RM_Load_ROM_From_File(dir.Write("good.data", good)));
    const TImage before = ImageOf(w.M);
    const T_ROM_File infoBefore = w.M.RM_File_Inf();
    const int notified = w.Notifications;

    // Cases without a file point at a name never written; all others share case.data, rewritten
    // each round.
    const std::string path =
        c.Exists ? dir.Write("case.data", c.Bytes) : dir.Path("missing.data").string();
    // Every refusal returns false through the handler, reports exactly once, and keeps the image,
    // file name, checksum and notification count from the good load.
    EXPECT_FALSE(w.M.RM_Load_ROM_From_File(path));
    ASSERT_EQ(w.Errors.size(), 1u);
    EXPECT_EQ(w.Errors[0].first, c.Code);
    EXPECT_EQ(w.Errors[0].second, c.Msg);
    EXPECT_EQ(ImageOf(w.M), before);
    EXPECT_EQ(w.M.RM_File_Inf().File_Name, infoBefore.File_Name);
    EXPECT_EQ(w.M.RM_File_Inf().CRC16, infoBefore.CRC16);
    EXPECT_EQ(w.Notifications, notified);

    T_ROM_Module bare;
    try {
      bare.RM_Load_ROM_From_File(path);
      ADD_FAILURE() << "no exception";
    } catch (const EROMModuleError& e) {
      EXPECT_EQ(e.Code(), c.Code);
      EXPECT_EQ(std::string(e.what()), c.Msg);
    }
    // The bare module never held data, and the failed load does not set its flag.
    EXPECT_FALSE(bare.DataFlag());
  }
}

TEST(ROMModule, ALongerFileLoadsFromItsFirst1024Bytes) {
  TScratchDir dir;
  const TImage good = DefaultImage(ROM_VER_0204);
  std::vector<std::uint8_t> bytes(good.begin(), good.end());
  // Pads the file to 2000 bytes with 0xEE; only the first 1024 are read, so the checksum of the
  // valid image still holds.
  bytes.resize(2000, 0xEE);
  TWatched w;
  ASSERT_TRUE(w.M.RM_Load_ROM_From_File(dir.Write("long.data", bytes)));
  EXPECT_EQ(ImageOf(w.M), good);
  EXPECT_EQ(w.M.CurVer(), ROM_VER_0204);
  EXPECT_EQ(w.M.RM_Get_FileVersion_Str(), "02.04");
  EXPECT_TRUE(w.Errors.empty());
}

TEST(ROMModule, WhatIsNotAReadableFileIsAnInputOutputError) {
  TScratchDir dir;
  // A directory named like a data file: opening it fails as a read error, not as a missing file.
  std::filesystem::create_directory(dir.Path("folder.data"));
  T_ROM_Module m;
  try {
    m.RM_Load_ROM_From_File(dir.Path("folder.data").string());
    ADD_FAILURE() << "no exception";
  } catch (const EROMFileError& e) {
    // The message holds the read prefix and the reason given by the regular-file check.
    EXPECT_NE(std::string(e.what()).find("read file error: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(m.DataFlag());
}

TEST(ROMModule, SavedFileCarriesAFreshChecksumAndLoadsBack) {
  TScratchDir dir;
  TWatched w;
  TImage page = DefaultImage(ROM_VER_0210);
  page[645] = 182;           // Int_MB_Address and Int_OP_Address chosen so that the
  page[646] = 234;           // checksum comes out as 0x1F4C
  page[ROM_CRC_ADDR] = 0xDE; // a stale checksum in the image itself
  page[ROM_CRC_ADDR + 1] = 0xAD;
  // Accepting an image does not check its checksum, unlike loading a file.
  w.M.RM_Load_To_ROMMem(page);
  const int notified = w.Notifications;

  const std::string path = dir.Path("saved.data").string();
  // Saving writes a freshly computed checksum into the file and the file information, but not into
  // the held image, and fills in the file name, version and identification.
  ASSERT_TRUE(w.M.RM_Save_ROM_To_File(path));
  EXPECT_EQ(ImageOf(w.M), page); // the image keeps its own bytes
  EXPECT_EQ(w.Notifications, notified);
  EXPECT_TRUE(w.M.RM_File_Opened());
  EXPECT_EQ(w.M.RM_File_Name(), path);
  EXPECT_EQ(w.M.RM_Get_FileVersion_Str(), "02.10");
  // The checksum text is 0x followed by the high byte then the low byte, while the file holds the
  // low byte first: 0x1F4C is stored as 0x4C, 0x1F.
  EXPECT_EQ(w.M.RM_Get_FileCRC_Str(), "0x1F4C");
  EXPECT_EQ(w.M.RM_File_Inf().ID, (std::array<std::uint8_t, 5>{0x01, 0x01, 0x43, 0x02, 0x10}));

  const std::vector<std::uint8_t> onDisk = dir.Read("saved.data");
  ASSERT_EQ(onDisk.size(), ROM_MEM_SIZE);
  EXPECT_EQ(onDisk[ROM_CRC_ADDR], 0x4C);
  EXPECT_EQ(onDisk[ROM_CRC_ADDR + 1], 0x1F);

  TWatched other;
  ASSERT_TRUE(other.M.RM_Load_ROM_From_File(path));
  TImage expected = page;
  expected[ROM_CRC_ADDR] = 0x4C;
  expected[ROM_CRC_ADDR + 1] = 0x1F;
  EXPECT_EQ(ImageOf(other.M), expected);
  EXPECT_EQ(other.M.RM_Get_FileCRC_Str(), "0x1F4C");
  // The save leaves only its target in the folder.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"saved.data"}); // nothing left beside it

  // The checksum of the file information follows the image on request only.
  ASSERT_TRUE(other.M.RM_Set_UInt8_Value("Int_MB_Address", 1));
  // Editing a value leaves the file information's checksum at the loaded 0x1F4C until
  // RM_Recalc_File_CRC is called.
  EXPECT_EQ(other.M.RM_Get_FileCRC_Str(), "0x1F4C");
  // Recomputes from the current image and stores it low byte first; the file name is not touched.
  other.M.RM_Recalc_File_CRC();
  const std::uint16_t crc = RM_Image_CRC(other.M.RM_ROMMem());
  EXPECT_EQ(other.M.RM_File_Inf().CRC16,
            (std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(crc & 0xFF),
                                         static_cast<std::uint8_t>(crc >> 8)}));
  EXPECT_EQ(other.M.RM_File_Name(), path);

  // Clearing drops the opened state and the name, and the checksum text then reads empty.
  other.M.RM_File_Inf_Clear();
  EXPECT_FALSE(other.M.RM_File_Opened());
  EXPECT_EQ(other.M.RM_File_Name(), "");
  EXPECT_EQ(other.M.RM_Get_FileCRC_Str(), "");
  EXPECT_EQ(other.M.RM_File_Inf().ID[4], 0x10); // identification and checksum stay
}

TEST(ROMModule, AFailedSaveLeavesTheOldFileAndTheFileInformation) {
  TScratchDir dir;
  const TImage old = DefaultImage(ROM_VER_0204);
  const std::string path = dir.Write("keep.data", old);
  std::filesystem::create_directory(dir.Path("folder.data"));

  TWatched w;
  ASSERT_TRUE(w.M.RM_Load_ROM_From_File(path));
  ASSERT_TRUE(w.M.RM_Set_UInt8_Value("Int_MB_Address", 99));

  // The file system refuses the write halfway: a file size limit of 100 bytes.
  struct rlimit saved {};
  // Keeps the current file size limit so it can be restored once the save has failed.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ lets a write past the limit fail with an error instead of ending the test
  // process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = saved;
  // With a 100-byte soft limit the save cannot write the whole image.
  tight.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  bool thrown = false;
  try {
    w.M.RM_Save_ROM_To_File(path);
  } catch (const EROMFileError& e) {
    thrown = true;
    EXPECT_NE(std::string(e.what()).find("write file error: " + path), std::string::npos)
        << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  // The save must have thrown the file error naming the path; limit and signal handler are
  // restored before this check.
  EXPECT_TRUE(thrown);
  // keep.data still holds the old bytes, so the failed save did not overwrite the existing file in
  // place.
  EXPECT_EQ(dir.Read("keep.data"), std::vector<std::uint8_t>(old.begin(), old.end()));

  // A folder where the file should go, and a folder that does not exist.
  EXPECT_THROW(w.M.RM_Save_ROM_To_File(dir.Path("folder.data").string()), EROMFileError);
  EXPECT_THROW(w.M.RM_Save_ROM_To_File(dir.Path("none/x.data").string()), EROMFileError);
  // An empty path is refused the same way as an unusable one.
  EXPECT_THROW(w.M.RM_Save_ROM_To_File(""), EROMFileError);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("folder.data")));
  // None of the refused saves left a file behind or replaced the folder.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder.data", "keep.data"}));
  EXPECT_EQ(w.M.RM_File_Name(), path);
  // The file information still shows the name and checksum from the load, not from any failed
  // save.
  EXPECT_EQ(w.M.RM_Get_FileCRC_Str(), RM_CRC_Str(old[ROM_CRC_ADDR], old[ROM_CRC_ADDR + 1]));

  // Through a link, the file it points to is replaced and the link stays.
  std::filesystem::create_symlink("keep.data", dir.Path("link.data"));
  // The relative link target resolves inside the scratch folder, so the save reaches keep.data,
  // where the 99 set earlier now shows.
  ASSERT_TRUE(w.M.RM_Save_ROM_To_File(dir.Path("link.data").string()));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.data")));
  EXPECT_EQ(dir.Read("keep.data")[645], 99);
}

// Fills every byte that layout 2.04 gives no parameter, so that a conversion must
// clear them, and gives parameters of every type values away from their defaults.
TImage Busy0204() {
  TImage img = DefaultImage(ROM_VER_0204);
  // Only bytes from 496 up to the identification are filled, skipping 560 to 587 and 624 to 864;
  // each gets 0xA0 plus its offset modulo 16, so byte 500 becomes 0xA4.
  for (std::size_t b = 496; b < ROM_ID_ADDR; ++b)
    if (b < 560 || (b >= 588 && b < 624) || b >= 865)
      img[b] = static_cast<std::uint8_t>(0xA0 + b % 16);
  T_ROM_Module m;
  // The scratch module only lends its 2.04 layout, whose setters write straight into img without
  // touching any module state.
  const TROMBasic& l = *m.RM_Layout(0x0204);
  EXPECT_TRUE(l.SetFloat32Value(img, "Calc_Dist_Max", 1234.5f));
  EXPECT_TRUE(l.SetFloat32Value(img, "Calc_Vol_Table_029_Y", 0.1f));
  EXPECT_TRUE(l.SetUInt16Value(img, "DAC2_Low_Level", 4000));
  EXPECT_TRUE(l.SetUInt8Value(img, "DAC1_Ch_009_Value_006", 249));
  EXPECT_TRUE(l.SetUInt8Value(img, "Int_OP_Addr_Ext_En", 0));
  // Rewrites the header after the edits, so the file loads as a valid 2.04 image.
  RM_Set_Header(img, ROM_VER_0204);
  return img;
}

TEST(ROMModule, ConversionKeepsEveryValueAddsDefaultsAndClearsTheRest) {
  TScratchDir dir;
  const TImage src = Busy0204();
  TWatched w;
  ASSERT_TRUE(w.M.RM_Load_ROM_From_File(dir.Write("old.data", src)));
  const int notified = w.Notifications;
  // Conversion of the loaded 2.04 image reports no error and notifies exactly once.
  ASSERT_TRUE(w.M.RM_Convert());
  EXPECT_TRUE(w.ConvertErrors.empty());
  EXPECT_EQ(w.Notifications, notified + 1);
  EXPECT_EQ(w.M.CurVer(), ROM_VER_0210);
  EXPECT_EQ(w.M.RM_Active_Layout(), w.M.RM_Layout(0x0210));

  const TImage out = ImageOf(w.M);
  const TROMBasic& l0204 = *w.M.RM_Layout(0x0204);
  const TROMBasic& l0210 = *w.M.RM_Layout(0x0210);
  // Marks each byte that some 2.10 parameter occupies, to check the remaining ones afterwards.
  std::array<bool, ROM_MEM_SIZE> owned{};
  for (std::int32_t i = 0; i < l0210.ParamCount(); ++i) {
    const TROMParam& p = l0210.GetParameter(i);
    // A parameter counts as kept when 2.04 has one of the same name.
    const bool kept = l0204.GetParameterIndex(p.Name()) >= 0;
    for (std::int32_t b = p.Addr(); b < p.Addr() + p.Size(); ++b) {
      owned[static_cast<std::size_t>(b)] = true;
      // Kept parameters sit at the same offsets; the new ones default to zero.
      EXPECT_EQ(out[static_cast<std::size_t>(b)], kept ? src[static_cast<std::size_t>(b)] : 0)
          << p.Name();
    }
  }
  // Every byte below the identification that no 2.10 parameter owns must be zero, including those
  // Busy0204 filled.
  for (std::size_t b = 0; b < ROM_ID_ADDR; ++b) {
    if (!owned[b]) {
      EXPECT_EQ(out[b], 0) << "byte " << b;
    }
  }
  // The 2.10 identification and a matching checksum make the result a valid image.
  EXPECT_EQ((std::array<std::uint8_t, 5>{out[1017], out[1018], out[1019], out[1020], out[1021]}),
            (std::array<std::uint8_t, 5>{0x01, 0x01, 0x43, 0x02, 0x10}));
  EXPECT_EQ(RM_Stored_CRC(out), RM_Image_CRC(out));

  float f = -1;
  EXPECT_TRUE(w.M.RM_Get_Float_Value("AS_FAngle_X0", f));
  EXPECT_EQ(f, 0.0f);
  EXPECT_TRUE(w.M.RM_Get_Float_Value("Calc_Dist_Max", f));
  EXPECT_EQ(f, 1234.5f);
  EXPECT_TRUE(w.M.RM_File_Opened()); // it was opened, and stays so
  // After conversion the file name reads "-" and the checksum text "0xFFFF", while the version
  // text follows the new layout.
  EXPECT_EQ(w.M.RM_File_Name(), "-");
  EXPECT_EQ(w.M.RM_Get_FileVersion_Str(), "02.10");
  EXPECT_EQ(w.M.RM_Get_FileCRC_Str(), "0xFFFF");

  // Saved and loaded again, the converted image is a valid 2.10 file.
  TWatched again;
  ASSERT_TRUE(w.M.RM_Save_ROM_To_File(dir.Path("new.data").string()));
  ASSERT_TRUE(again.M.RM_Load_ROM_From_File(dir.Path("new.data").string()));
  EXPECT_EQ(ImageOf(again.M), out);
}

TEST(ROMModule, ConversionClampsToTheNewLayoutAndLeavesFileInformationAloneIfNoneWasOpen) {
  TImage src = DefaultImage(ROM_VER_0204);
  src[645] = 0;                    // Int_MB_Address below its minimum of 1
  const float nan = std::nanf(""); // Calc_Dist_Min holding a NaN
  // Copies the NaN's raw bytes into Calc_Dist_Min at offset 180, bypassing any setter check.
  std::memcpy(&src[180], &nan, 4);
  TWatched w;
  w.M.RM_Load_To_ROMMem(src);
  ASSERT_TRUE(w.M.RM_Convert());
  std::uint8_t addr = 0;
  float dist = 0;
  EXPECT_TRUE(w.M.RM_Get_UInt8_Value("Int_MB_Address", addr));
  EXPECT_TRUE(w.M.RM_Get_Float_Value("Calc_Dist_Min", dist));
  // Conversion brings values into the 2.10 ranges: 0 becomes 1, and the NaN distance reads back as
  // 5000.
  EXPECT_EQ(addr, 1);
  EXPECT_EQ(dist, 5000.0f);
  EXPECT_FALSE(w.M.RM_File_Opened());
  EXPECT_EQ(w.M.RM_Get_FileVersion_Str(), "");
  EXPECT_EQ(w.M.RM_Get_FileCRC_Str(), "");
  // With no file open only the name changes, to "-"; the version and checksum text stay empty.
  EXPECT_EQ(w.M.RM_File_Name(), "-");
}

TEST(ROMModule, ConversionIsRefusedForTheNewestVersionAndForAnEmptyModule) {
  TWatched newest;
  newest.M.RM_Load_To_ROMMem(DefaultImage(ROM_VER_0210));
  TWatched empty;
  TWatched cleared;
  cleared.M.RM_Load_To_ROMMem(DefaultImage(ROM_VER_0204));
  // Clearing also resets the current version, so there is nothing to convert from.
  cleared.M.RM_ROMMem_Clear();
  for (TWatched* w : {&newest, &empty, &cleared}) {
    const TImage before = ImageOf(w->M);
    const TROMVer ver = w->M.CurVer();
    const int notified = w->Notifications;
    EXPECT_FALSE(w->M.RM_Convert());
    // Each refusal reports once through the convert handler, not through RM_Error, and leaves
    // image, version, name and count unchanged.
    EXPECT_EQ(w->ConvertErrors, std::vector<std::string>{"Convert error"});
    EXPECT_EQ(ImageOf(w->M), before);
    EXPECT_EQ(w->M.CurVer(), ver);
    EXPECT_EQ(w->M.RM_File_Name(), "");
    EXPECT_EQ(w->Notifications, notified);
  }
  T_ROM_Module silent; // nobody to tell: still refused, and nothing thrown
  EXPECT_FALSE(silent.RM_Convert());
}

TEST(ROMModule, EveryAcceptAndClearNotifiesOnceWithTheNewStateInPlace) {
  TScratchDir dir;
  const std::string p0204 = dir.Write("a.data", DefaultImage(ROM_VER_0204));
  const std::string p0210 = dir.Write("b.data", DefaultImage(ROM_VER_0210));
  TWatched w;
  std::vector<std::string> seen; // flag, version and file name as the handler saw them
  // Replaces the counting handler from TWatched, so it increments the count itself and records the
  // state it sees during the call.
  w.M.SetOn_RM_Data_Flag_Changed([&](T_ROM_Module& m) {
    ++w.Notifications;
    const TROMBasic* l = m.RM_Active_Layout();
    seen.push_back(std::string(m.DataFlag() ? "1 " : "0 ") +
                   (l ? ROMVerToStr(l->GetVer().Ver, l->GetVer().SubVer) : "--") + " " +
                   m.RM_File_Name());
  });
  w.M.RM_Load_To_ROMMem(DefaultImage(ROM_VER_0210));
  w.M.RM_Load_To_ROMMem(DefaultImage(ROM_VER_0210)); // already true: told again
  ASSERT_TRUE(w.M.RM_Load_ROM_From_File(p0204));
  ASSERT_TRUE(w.M.RM_Convert());
  // Each clear notifies, even the second one on an image already empty.
  w.M.RM_ROMMem_Clear();
  w.M.RM_ROMMem_Clear();
  ASSERT_TRUE(w.M.RM_Load_ROM_From_File(p0210));
  // None of these tell anything.
  EXPECT_FALSE(w.M.RM_Load_ROM_From_File(dir.Path("none.data").string()));
  ASSERT_TRUE(w.M.RM_Set_UInt8_Value("TS_Type", 1));
  ASSERT_TRUE(w.M.RM_Save_ROM_To_File(dir.Path("c.data").string()));
  // Failed loads, value writes, saves and clearing the file information cause no notification.
  w.M.RM_File_Inf_Clear();

  // Seven calls: two direct loads, the 2.04 file, the conversion, two clears and the 2.10 file;
  // the clears keep the 2.10 layout and the dash name.
  const std::vector<std::string> want{
      "1 02.10 ",  "1 02.10 ",  "1 02.04 " + p0204, "1 02.10 -",
      "0 02.10 -", "0 02.10 -", "1 02.10 " + p0210,
  };
  EXPECT_EQ(seen, want);
  EXPECT_EQ(w.Notifications, 7);

  // A cleared image keeps its layout, so reads go on over zeros.
  w.M.RM_ROMMem_Clear();
  std::uint8_t type = 9;
  EXPECT_TRUE(w.M.RM_Get_UInt8_Value("TS_Type", type));
  EXPECT_EQ(type, 0);
  // The version is reset even though the layout stays for reads.
  EXPECT_EQ(w.M.CurVer(), TROMVer{});
}

TEST(ROMModule, MessagesFollowTheModulesLanguage) {
  TWatched w;
  // Language 1 switches the messages of this module, for both the error and the convert handler.
  w.M.SetLang(1);
  EXPECT_FALSE(w.M.RM_Load_ROM_From_File("/nonexistent/qor.data"));
  EXPECT_FALSE(w.M.RM_Convert());
  ASSERT_EQ(w.Errors.size(), 1u);
  EXPECT_EQ(w.Errors[0].second, "ошибка открытия файла");
  EXPECT_EQ(w.ConvertErrors, std::vector<std::string>{"Ошибка конвертации"});
  w.M.SetLang(0);
  EXPECT_FALSE(w.M.RM_Load_ROM_From_File("/nonexistent/qor.data"));
  // Back at language 0 the next report is in English again.
  EXPECT_EQ(w.Errors[1].second, "open file error");
}

} // namespace
} // namespace qor

namespace qor {
namespace {

// The result-returning operations carry what the event would, raise no event and
// throw nothing, and leave the module as the reporting ones do.
TEST(ROMModule, TryOperationsReturnTheFailureInsteadOfReportingIt) {
  TScratchDir dir;
  T_ROM_Module m;
  int events = 0;
  // Counts RM_Error calls, which the Try forms must never make.
  m.SetOn_RM_Error([&](T_ROM_Module&, std::int32_t, const std::string&) { ++events; });

  const TRMResult missing = m.RM_Try_Load_ROM_From_File(dir.Path("none.data").string());
  EXPECT_EQ(missing.Code, RM_ERR_OPEN_FILE);
  EXPECT_EQ(missing.Msg, "open file error");

  TImage foreign = DefaultImage(ROM_VER_0210);
  // An unknown major version byte gives the system error code, as with the reporting form.
  foreign[ROM_VER_ADDR] = 9;
  EXPECT_EQ(m.RM_Try_Load_To_ROMMem(foreign).Code, RM_ERR_SYSTEM);

  // A folder that does not exist makes the save fail as an input/output error whose message names
  // the file.
  const TRMResult unwritable = m.RM_Try_Save_ROM_To_File((dir.Path("no") / "x.data").string());
  EXPECT_EQ(unwritable.Code, RM_ERR_IO);
  EXPECT_NE(unwritable.Msg.find("x.data"), std::string::npos);
  EXPECT_EQ(events, 0);

  const std::string good = dir.Path("good.data").string();
  // The same calls succeed on a valid image and make a round trip through the file.
  ASSERT_TRUE(m.RM_Try_Load_To_ROMMem(DefaultImage(ROM_VER_0210)).Ok());
  ASSERT_TRUE(m.RM_Try_Save_ROM_To_File(good).Ok());
  EXPECT_TRUE(m.RM_Try_Load_ROM_From_File(good).Ok());

  // Without a handler the reporting form still throws, as its callers expect.
  T_ROM_Module plain;
  EXPECT_THROW(plain.RM_Load_ROM_From_File(dir.Path("none.data").string()), EROMModuleError);
}

} // namespace
} // namespace qor
