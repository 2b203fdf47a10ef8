#pragma once
// A data module: a container of non-visual components (transports, data sources,
// connections), owned by the application and living until the program ends.

#include "Classes.h"

class TDataModule : public TComponent {
    PLATFORM_CLASS(TDataModule)
public:
    explicit TDataModule(TComponent* owner) : TComponent(owner) {}
};
