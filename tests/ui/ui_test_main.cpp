// GoogleTest main for the dialog tests: one QApplication for all of them,
// in the language the environment asks for (the tests pin LANG and
// LANGUAGE). Listing the tests (as the build does to register them) needs no
// display, so the QApplication is made only to run them.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/language.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    const korimba::ui::WindowLanguage language;
    return RUN_ALL_TESTS();
}
