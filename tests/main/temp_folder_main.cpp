// The main program of every unit-test executable: the tests run in a fresh
// temporary folder, so that the files they write (user logs, the side
// listing, report files) land there; the folder is removed at the end, and
// nothing is left in the build tree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    // A death test's child (gtest starts it in the build folder) runs in the
    // folder of the test that started it.
    bool child = false;
    for (int k = 1; k < argc; ++k)
        if (std::string(argv[k]).find("internal_run_death_test") != std::string::npos) child = true;
    testing::InitGoogleTest(&argc, argv);
    if (child) {
        const char* parent = std::getenv("QM_TEST_FOLDER");
        if (parent == nullptr || chdir(parent) != 0) return 1;
        return RUN_ALL_TESTS();
    }
    std::string folder = (std::filesystem::temp_directory_path() / "qm_tests_XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) {
        std::perror("temporary test folder");
        return 1;
    }
    setenv("QM_TEST_FOLDER", folder.c_str(), 1);
    const int status = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(folder, ec);
    return status;
}
