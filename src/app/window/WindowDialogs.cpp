/*
 * Implements the window's dialogs with Qt's standard message boxes and file dialogs. Message boxes
 * are owned through messageParent and always carry the program title, while the file pickers use
 * the given parent directly. Each picker turns a cancel into an empty result, which callers read
 * as no choice made.
 */
#include "app/window/WindowDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace tervano {

namespace {
// The caption of every message box this file opens.
const QString kProgramTitle = QStringLiteral("Tervano MYOB Link");
} // namespace

QWidget* messageParent(QWidget* parent) {
    // A box parented to the main window while a modal dialog (one that stays on top, say) is
    // open would open behind that dialog, which then ignores every click: the dialog on top
    // owns the box instead.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return parent;
}

void QtWindowDialogs::information(QWidget* parent, const QString& text) {
    QMessageBox::information(messageParent(parent), kProgramTitle, text);
}

void QtWindowDialogs::error(QWidget* parent, const QString& text) {
    QMessageBox::critical(messageParent(parent), kProgramTitle, text);
}

// Offers Yes and No only; any answer other than Yes, such as closing the box, counts as false.
bool QtWindowDialogs::question(QWidget* parent, const QString& text) {
    return QMessageBox::question(messageParent(parent), kProgramTitle, text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString QtWindowDialogs::chooseFolder(QWidget* parent, const QString& caption,
                                      const QString& startFolder) {
    // Qt returns an empty string when the user cancels, which is what the interface promises.
    return QFileDialog::getExistingDirectory(parent, caption, startFolder);
}

QString QtWindowDialogs::chooseOpenFile(QWidget* parent, const QString& caption,
                                        const QString& startFolder, const QString& filter,
                                        const QString& defaultSuffix) {
    QFileDialog dialog(parent, caption, startFolder, filter);
    // ExistingFile lets only a file that already exists be accepted.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name typed without an extension gets defaultSuffix appended.
    dialog.setDefaultSuffix(defaultSuffix);
    // A cancel, or an accept with nothing selected, gives the empty string callers treat as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first();
}

QStringList QtWindowDialogs::chooseOpenFiles(QWidget* parent, const QString& caption,
                                             const QString& startFolder, const QString& filter,
                                             const QString& selectedFilter, bool several) {
    QFileDialog dialog(parent, caption, startFolder, filter);
    // Several switches the dialog to ExistingFiles; otherwise at most one file comes back.
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // With no selectedFilter given, Qt offers the first entry of filter.
    if (!selectedFilter.isEmpty()) {
        dialog.selectNameFilter(selectedFilter);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
}

void QtWindowDialogs::openDocument(const QString& path) {
    // The path becomes a file URL so the desktop opens it with its associated program; whether
    // that succeeded is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString QtWindowDialogs::chooseSaveFile(QWidget* parent, const QString& caption,
                                        const QString& startFolder, const QString& filter,
                                        const QString& defaultSuffix) {
    QFileDialog dialog(parent, caption, startFolder, filter);
    // AnyFile lets the user type a new name; defaultSuffix is added when the name has none.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first();
}

} // namespace tervano
