#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The widgets need a platform; none of these tests needs a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
