/*
 * Binds each of the three service proxies to the shared subscription logic, so start and stop come
 * from SubscribingActivity unchanged. The proxy has to be set before start is called, since start
 * reads it once and answers -1 without it.
 */
#pragma once

#include "platform/someip/proxies/GNSSProxy.h"
#include "platform/someip/proxies/OdometryProxy.h"
#include "platform/someip/proxies/PowertrainProxy.h"
#include "platform/someip/vehicle/ProxyActivity.h"

// The vehicle-data library's activities of the three services.

class GnssProxyActivity : public someip::vehicle::SubscribingActivity<zqg::services::gnss::proxy::GNSSProxy> {
public:
    // The name prefixes the recorded calls, as in "GnssProxyActivity::start()".
    explicit GnssProxyActivity(IVYNSomeipServiceCB* sink) : SubscribingActivity(sink, "GnssProxyActivity") {}
};

class OdometryProxyActivity
    : public someip::vehicle::SubscribingActivity<zqg::services::odometry::proxy::OdometryProxy> {
public:
    explicit OdometryProxyActivity(IVYNSomeipServiceCB* sink) : SubscribingActivity(sink, "OdometryProxyActivity") {}
};

class PowertrainProxyActivity
    : public someip::vehicle::SubscribingActivity<zqg::services::powertrain::proxy::PowertrainProxy> {
public:
    explicit PowertrainProxyActivity(IVYNSomeipServiceCB* sink) : SubscribingActivity(sink, "PowertrainProxyActivity") {}
};
