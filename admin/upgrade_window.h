#pragma once
// UpgradeWindow (系统升级): the version of the system database and the install
// of an upgrade package from disk (upgrade_package.h).

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

class UpgradeWindow : public QDialog {
    Q_OBJECT
public:
    explicit UpgradeWindow(QWidget* parent = nullptr);

    // Fills 版本号 and 更新目期 from the version row.
    void show_version();
    // 浏览: asks for the package.
    void browse_package();
    // 立即升级: removes the old note; with the local option chosen installs the
    // package and, when it is in place, ends the program.
    void start_upgrade();

    QLineEdit* version_box() const { return version_; }
    QLineEdit* date_box() const { return date_; }
    QLineEdit* address_box() const { return address_; }
    QLineEdit* path_box() const { return path_; }
    QRadioButton* download_option() const { return download_; }
    QRadioButton* local_option() const { return local_; }
    QPushButton* browse_button() const { return browse_; }

private:
    QLineEdit* version_ = nullptr;
    QLineEdit* date_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* path_ = nullptr;
    QRadioButton* download_ = nullptr;
    QRadioButton* local_ = nullptr;
    QPushButton* browse_ = nullptr;
};

void register_upgrade_window();
