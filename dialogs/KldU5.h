#pragma once
// The help window.
#include <string>

#include "platform/vcl/form.h"
#include "platform/vcl/menus.h"

class TForm4 : public vcl::TForm {
    Q_OBJECT
public:
    TForm4();
    vcl::TMainMenu* MainMenu1;
    vcl::TMenuItem* Exit1;
    void Exit1Click();
};

extern TForm4* Form4;
