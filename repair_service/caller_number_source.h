#pragma once
// Where calling numbers come from. No telephone line is read: a source is
// handed each incoming call's number and brings it to the caller display.

#include <QString>

#include <memory>

class CallerNumberSource {
public:
    virtual ~CallerNumberSource() = default;
    // One incoming call. A number that is not 1 to 20 digits (optional leading
    // "+", blanks and "-" dropped) is ignored: neither logged nor shown.
    virtual void incoming_call(const QString& number) = 0;
};

// The shipped source: opens CallerDisplayWindow with the number as the main
// menu entry does; when the window is already open the call is logged there and
// its list re-read, so there is never a second window.
class HandedCallerNumberSource : public CallerNumberSource {
public:
    void incoming_call(const QString& number) override;
};

// The source of the program (the shipped one unless replaced).
CallerNumberSource& caller_number_source();
void set_caller_number_source(std::unique_ptr<CallerNumberSource> source);
