// Turns changes of the screen entity into engine events.

#include "morvin/impl/ResourceManager.h"

#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/EventManager.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/PropertyPool.h"

namespace morvin {

CResourceManager& CResourceManager::getInstance()
{
    static CResourceManager instance;
    return instance;
}

void CResourceManager::Initialize()
{
    CPropertyPool& pool = CPropertyPool::getInstance();
    pool.SubcribPropertyChanged(HICAR_PROP_SCREEN_ENTITY, reinterpret_cast<void*>(&screenEntityValueChanged));
    pool.SubcribPropertyChanged(HICAR_PROP_AUDIO_ENTITY, reinterpret_cast<void*>(&audioEntityValueChanged));
}

void CResourceManager::screenEntityValueChanged(unsigned, int value)
{
    MLOG(kLogNormal, "Enter");
    CEventManager::post(HICAR_EV_SCREEN_ENTITY_CHANGED, static_cast<unsigned>(value), false, true);
}

void CResourceManager::audioEntityValueChanged(unsigned, int)
{
    MLOG(kLogNormal, "Enter");
}

} // namespace morvin
