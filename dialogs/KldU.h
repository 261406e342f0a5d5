/*
 * Declares a form whose constructor fills the public control pointers.
 */
#pragma once
// The about box.
#include "platform/vcl/controls.h"
#include "platform/vcl/form.h"

class TForm2 : public vcl::TForm {
    Q_OBJECT
public:
    TForm2();
    vcl::TBevel* Bevel1;
    vcl::TPanel *Panel1, *Panel2, *Panel3, *Panel4;
    vcl::TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    vcl::TButton* Button1;
    void FormCreate();
    void Button1Click();
};

// Null until a TForm2 is constructed; each new one overwrites it.
extern TForm2* Form2;
