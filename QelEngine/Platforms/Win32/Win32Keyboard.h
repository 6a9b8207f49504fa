#pragma once
// The keyboard: one button per named virtual key, typed characters.

#include "QelEngine/Platforms/Win32/Win32InputDevice.h"

#include <array>
#include <string>

namespace Qel::Win32 {

class Keyboard : public InputDevice {
public:
    Keyboard();

    void Update(bool dispatch) override;
    bool HandleMessage(const Host::Os::Event& event) override;

    // The button name of a virtual-key code ("" when the key has none).
    static const std::string& KeyName(int virtualKey);

private:
    static const std::array<std::string, 256>& KeyNames();
};

} // namespace Qel::Win32
