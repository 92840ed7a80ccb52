#pragma once

// Turns changes of the screen entity into engine events.

namespace morvin {

class CResourceManager {
public:
    static CResourceManager& getInstance();
    // Subscribes the screen and audio entities.
    void Initialize();
    void Release() {}

    static void screenEntityValueChanged(unsigned id, int value);
    static void audioEntityValueChanged(unsigned id, int value);
};

} // namespace morvin
