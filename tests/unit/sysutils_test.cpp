#include "runtime/sysutils.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    std::string path;
    std::string name;
};

class FileNameWithoutExt : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameWithoutExt, DropsTheFolderAndTheLastExtension)
{
    EXPECT_EQ(ExtractFileNameWithoutExt(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(SysUtils, FileNameWithoutExt,
                         ::testing::Values(NameCase{"/usr/local/bin/Tamrisk", "Tamrisk"},
                                           NameCase{"/opt/Tamrisk.bin", "Tamrisk"},
                                           NameCase{"/opt/a.b.c", "a.b"},
                                           NameCase{"/opt/v1.2/Tamrisk", "Tamrisk"},
                                           NameCase{"/opt/.hidden", ".hidden"},
                                           NameCase{"Tamrisk-noform", "Tamrisk-noform"},
                                           NameCase{"", ""}));

struct ExtCase {
    std::string path;
    std::string changed;
};

class ChangedFileExt : public ::testing::TestWithParam<ExtCase> {};

TEST_P(ChangedFileExt, ReplacesTheLastExtensionOrAppends)
{
    EXPECT_EQ(ChangeFileExt(GetParam().path, ".gtkrc"), GetParam().changed);
}

INSTANTIATE_TEST_SUITE_P(SysUtils, ChangedFileExt,
                         ::testing::Values(ExtCase{"/usr/local/bin/Tamrisk", "/usr/local/bin/Tamrisk.gtkrc"},
                                           ExtCase{"/opt/Tamrisk.bin", "/opt/Tamrisk.gtkrc"},
                                           ExtCase{"/opt/a.b.c", "/opt/a.b.gtkrc"},
                                           ExtCase{"/opt/v1.2/Tamrisk", "/opt/v1.2/Tamrisk.gtkrc"},
                                           ExtCase{"/opt/.hidden", "/opt/.hidden.gtkrc"}));

} // namespace
