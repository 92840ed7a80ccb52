#pragma once
// The one setter that the options records are built from: a copy of the record with one field
// set, so that a call names each option it sets (`Attempt().Once().Dedicated()`) and a record
// stays a constant expression.

namespace options {

template <typename Record, typename Field, typename Value>
constexpr Record with(Record record, Field Record::*field, Value value)
{
    record.*field = value;
    return record;
}

} // namespace options
