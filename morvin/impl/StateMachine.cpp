// A state machine: the active state, its events and transitions.

#include "morvin/impl/StateMachine.h"

#include "morvin/impl/EventHook.h"

#include <algorithm>

namespace morvin {

void CState::onEntry(int) {}

void CState::onExit(int) {}

int CState::ProcEvent(CEvent&)
{
    return 1;
}

void CState::RequestTranstion(const TranstionInfo_t& info)
{
    if (mMachine != nullptr) {
        mMachine->RequestTranstion(info);
    }
}

CStateFactory::~CStateFactory()
{
    for (auto& entry : mStates) {
        delete entry.second;
    }
}

CState* CStateFactory::QureyState(int id)
{
    const auto found = mStates.find(id);
    if (found != mStates.end()) {
        return found->second;
    }
    CState* state = CreateState(id);
    if (state != nullptr) {
        state->setStateID(id);
        mStates[id] = state;
    }
    return state;
}

void CStateFactory::DestoryState(int id)
{
    const auto found = mStates.find(id);
    if (found != mStates.end()) {
        delete found->second;
        mStates.erase(found);
    }
}

CStateMachine::~CStateMachine()
{
    delete mFactory;
}

void CStateMachine::init()
{
    CEventManager* manager = CEventManager::getEventManager();
    if (manager == nullptr) {
        return;
    }
    manager->advise(mGroupId, this);
    mFactory = CreateStateFactory();
    if (mFactory == nullptr) {
        return;
    }
    CState* boot = mFactory->QureyBootState();
    if (boot == nullptr) {
        return;  // no state to run: every event is dropped
    }
    boot->setStateMachine(this);
    boot->setStateIDBefore(-1);
    boot->onEntry(0);
    mActiveState = boot;
}

void CStateMachine::notify_event(CEvent& event)
{
    int result = 1;
    for (CEventHook* hook : mHooks) {
        result = hook->onHookEvent(event);
        if (result == 0) {
            return;  // the hook took the event
        }
    }
    if (result != 1 || mActiveState == nullptr) {
        return;
    }
    mActiveState->ProcEvent(event);
    DoTranstion();
}

void CStateMachine::RequestTranstion(const TranstionInfo_t& info)
{
    mPendingRequest = info;
    mPending = true;
}

void CStateMachine::DoTranstion()
{
    if (mActiveState == nullptr || mFactory == nullptr || !mPending) {
        return;
    }
    const TranstionInfo_t request = mPendingRequest;
    if (request.targetStateId == mActiveState->getStateID()) {
        mActiveState->onExit(request.exitArgument);
        mActiveState->onEntry(request.entryArgument);
    } else {
        CState* target = mFactory->QureyState(request.targetStateId);
        if (target == nullptr) {
            return;  // stays pending: tried again after the next event
        }
        target->setStateMachine(this);
        if (request.stateIdBefore != -2) {
            target->setStateIDBefore(request.stateIdBefore);
        }
        mActiveState->onExit(request.exitArgument);
        target->onEntry(request.entryArgument);
        mActiveState = target;
    }
    for (int id : request.statesToDestroy) {
        if (mActiveState != nullptr && mActiveState->getStateID() == id) {
            // The active state cannot go: the machine would run on a deleted object.
            continue;
        }
        mFactory->DestoryState(id);
    }
    mPending = false;
}

void CStateMachine::RegisterHook(CEventHook* hook)
{
    if (hook == nullptr || std::find(mHooks.begin(), mHooks.end(), hook) != mHooks.end()) {
        return;
    }
    mHooks.push_back(hook);
}

void CStateMachine::UnRegisterHook(CEventHook* hook)
{
    const auto found = std::find(mHooks.begin(), mHooks.end(), hook);
    if (found != mHooks.end()) {
        mHooks.erase(found);
    }
}

} // namespace morvin
