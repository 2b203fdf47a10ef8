#pragma once
// The masked edit: an edit mask in the original's notation ("99/99/9999;1;#").

#include "StdCtrls.h"

class TMaskEdit : public TCustomEdit {
    PLATFORM_CLASS(TMaskEdit)
public:
    explicit TMaskEdit(TComponent* owner);
    const std::string& EditMask() const { return editMask_; }
    void SetEditMask(const std::string& mask);

private:
    std::string editMask_;
};

// The same mask in Qt's input-mask notation.
std::string ToQtInputMask(const std::string& editMask);
