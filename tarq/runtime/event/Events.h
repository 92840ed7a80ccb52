#pragma once

// The whole event catalogue, for the workers that dispatch on every group.
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventBT.h"
#include "tarq/runtime/event/EventController.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/EventGeneral.h"
#include "tarq/runtime/event/EventMedia.h"
#include "tarq/runtime/event/EventMedium.h"
#include "tarq/runtime/event/EventMisc.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/EventTimer.h"
#include "tarq/runtime/event/EventVorsk.h"
#include "tarq/runtime/event/EventWifi.h"
#include "tarq/runtime/event/MessageNumbers.h"
