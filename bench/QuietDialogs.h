#pragma once

// The window's dialogs for a benchmark that runs the real window unattended.

#include "app/window/WindowDialogs.h"

#include <cstdio>

namespace tervano::bench {

// Messages go to standard error; a question is answered No; no file is ever chosen.
class QuietDialogs final : public WindowDialogs {
public:
    void information(QWidget*, const QString& text) override { say("information", text); }
    void error(QWidget*, const QString& text) override {
        ++errors;
        say("error", text);
    }
    bool question(QWidget*, const QString& text) override {
        say("question (answered No)", text);
        return false;
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseOpenFile(QWidget*, const QString&, const QString&, const QString&,
                           const QString&) override {
        return {};
    }
    QStringList chooseOpenFiles(QWidget*, const QString&, const QString&, const QString&,
                                const QString&, bool) override {
        return {};
    }
    void openDocument(const QString&) override {}
    QString chooseSaveFile(QWidget*, const QString&, const QString&, const QString&,
                           const QString&) override {
        return {};
    }

    int errors = 0;

private:
    static void say(const char* kind, const QString& text) {
        std::fprintf(stderr, "%s: %s\n", kind, qPrintable(text));
    }
};

} // namespace tervano::bench
