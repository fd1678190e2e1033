#pragma once
// What the settings window keeps, without its widgets: the stored form of the
// 26 shop settings, the lock of a work-order state, the text rows among the
// switches of page 详细设置, and the save of everything the window edits.

#include "app_frame/session.h"

#include <QString>
#include <QStringList>

#include <vector>

// Positions (counted from 1) whose single quotes are stored as "⊙": the terms of
// service (12) and the telephone line type (19).
inline constexpr int kTermsPosition = 12;
inline constexpr int kLineTypePosition = 19;

// The settings as the window shows them: "⊙" back to "'" in positions 12 and 19.
Settings settings_for_display(const Settings& stored);
// The settings as they are stored: "'" as "⊙" in positions 12 and 19.
Settings settings_for_storage(const Settings& typed);

// True when the state cannot be renamed: it is built in (XT '真') or some repair
// order carries its name in wxsj.HHZT. A failed query counts as locked.
bool state_is_locked(const QString& builtin_flag, const QString& name);

// The rows of 9997 that hold a text (restore password, upgrade pass-code, web
// address, new staff password) instead of a 真/假 switch.
bool is_text_setting_key(const QString& key);
// Of those, the ones that are secrets and are shown masked.
bool is_secret_setting_key(const QString& key);

struct StateChange {
    QString id;
    QString name;         // MC
    QString colour;       // YS, decimal 0x00BBGGRR
    QString description;  // BZ
    QString alarm_days;   // BJSJ
    QString switch_date;  // ZHSJ
};

struct OptionChange {
    QString id;
    QString value;  // '真' / '假', or the typed text of a text row
};

struct SettingsChange {
    Settings values;  // as typed (quotes not yet encoded)
    std::vector<StateChange> states;
    QStringList kind_ids;  // in list order: PX 1, 2, ...
    std::vector<OptionChange> options;
};

// Writes everything in one transaction: the settings text of row 1, the states,
// the order of the kinds and the options. A value holding "┞" is refused with a
// message before anything is written. The first failed statement shows the
// database error box naming its table and rolls everything back. Only after
// COMMIT g_settings becomes the 26 stored values; returns true then.
bool store_settings(const SettingsChange& change);
