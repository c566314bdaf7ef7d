#pragma once
// The notice after Disable Checking in the update dialog: the automatic checks are off; OK keeps
// them off, Enable Checking turns them on again. One shared instance (SharedWindow), shown
// modally.

#include <QDialog>

class QLabel;
class QPushButton;

class VersionCheckDisableWD : public QDialog {
    Q_OBJECT
public:
    explicit VersionCheckDisableWD(QWidget* parent = nullptr);

    QPushButton* VersCheckDisableWDokBTN;
    QLabel* Canvas1;
    QLabel* VersCheckDisableWDInfo1TEXT;
    QLabel* ersCheckDisableWDInfo2TEXT;
    QPushButton* VersCheckDisableWDEnableBTN;

    void VersCheckDisableWDokBTN_Action();
    void VersCheckDisableWDEnableBTN_Action();

private:
    void VersCheckDisableWDEnableBTN_Open();
};
