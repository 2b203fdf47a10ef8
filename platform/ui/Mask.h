#pragma once
// The masked edit: an edit mask in the original's notation ("99/99/9999;1;#").

#include "StdCtrls.h"

class TMaskEdit : public TCustomEdit {
    PLATFORM_CLASS(TMaskEdit)
public:
    explicit TMaskEdit(TComponent* owner);
    const std::string& EditMask() const { return editMask_; }
    void SetEditMask(const std::string& mask);
    // With a mask: unfilled places as blanks, literals kept ("  .  .    " for an empty date).
    std::string Text() const override;
    // With a mask: unfilled places as the mask's blank character ("##.##.####").
    std::string EditText() const;

private:
    std::string editMask_;
};

// The same mask in Qt's input-mask notation; "/" is the date separator, "." here.
std::string ToQtInputMask(const std::string& editMask);
