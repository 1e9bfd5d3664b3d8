// qvdemo <folder>: makes the demo menu workspace in <folder> unless it holds
// one already, and puts the preview pages there unless it has an index.html.
#include "demo/demo_workspace.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvdemo <folder>\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    std::filesystem::path root = std::filesystem::absolute(argv[1]);
    try {
        qv::demo::GenerateResult r = qv::demo::GenerateDemoWorkspace(root);
        if (r.createdWorkspace)
            std::printf("demo workspace created in %s\n", root.c_str());
        else
            std::printf("%s already holds a workspace (TXT): left as it is\n", root.c_str());
        for (const auto& page : r.pagesInstalled) std::printf("installed %s\n", page.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
