#pragma once
// The local date and time on a label, in the patterns of the player's locale.
//
// The patterns are the C++ locale's standard ones, of the locale the environment names
// (LC_ALL / LC_TIME / LANG, through std::locale("")), or the classic "C" locale when that
// names none we have: `Complete` is %c (the locale's date and time), `Date` is %x (its date),
// `Hour` is %X (its time). In the "C" locale: "Mon Jun 15 13:45:30 2009", "06/15/09",
// "13:45:30".
#include <ctime>
#include <locale>
#include <string>

#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace gearloft {

class DateHour : public eng::Behaviour {
public:
    std::string Date;
    std::string Hour;
    std::string Complete;
    eng::Ref<eng::Text> Stamp;

    struct Stamps {
        std::string complete, date, hour;
    };
    static Stamps Format(const std::tm& local, const std::locale& culture);
    static const std::locale& deviceCulture();

    void Update() override;

private:
    std::time_t shown_ = -1;  // the second last formatted; the text changes once a second
};

}  // namespace gearloft
