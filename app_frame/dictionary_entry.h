#pragma once
// A new entry of the data dictionary (jcxx), from the dictionary window or a
// picker's 新增.

#include <QString>

class QWidget;

// Asks the dictionary's right (数据字典, whoever asks) and the new entry's
// name, and saves it under the class code. A blank name or no class says
// "保存失败！". True when an entry was saved; refused, cancelled or failed,
// nothing is written.
bool add_dictionary_entry(const QString& class_code, QWidget* parent = nullptr);
