#pragma once

// SDP's wire format inside the kit: data elements, attribute lists and the PDUs of the service
// search attribute and service attribute transactions, shared by the phones' servers, the kit's
// client and the local database.

#include <stackkit/kit_types.h>

#include <cstddef>
#include <vector>

namespace stackkit::sdp {

using Bytes = std::vector<U8>;

// Data-element types.
constexpr U8 kNil = 0;
constexpr U8 kUint = 1;
constexpr U8 kUuid = 3;
constexpr U8 kText = 4;
constexpr U8 kBool = 5;
constexpr U8 kSeq = 6;

// PDU ids.
constexpr U8 kErrorRsp = 0x01;
constexpr U8 kAttribReq = 0x04;
constexpr U8 kAttribRsp = 0x05;
constexpr U8 kSearchAttribReq = 0x06;
constexpr U8 kSearchAttribRsp = 0x07;

// Error codes of an error response.
constexpr U16 kErrInvalidHandle = 0x0002;
constexpr U16 kErrInvalidSyntax = 0x0003;
constexpr U16 kErrInvalidPduSize = 0x0004;
constexpr U16 kErrInvalidContinuation = 0x0005;

struct Element {
    U8 type = 0;
    U8 header = 0; // header bytes
    U32 size = 0;  // data bytes
    size_t total() const { return header + static_cast<size_t>(size); }
};

// The header of the element at `data`; false when it does not fit in `available` bytes.
bool readHeader(const U8* data, size_t available, Element& element);
// Whether `length` bytes are exactly one well-formed element, sequences checked to their leaves.
bool wellFormed(const U8* data, size_t length);
// The 128-bit form of a UUID element; false for an element that is no UUID.
bool uuid128(const U8* element, size_t length, U8 out[16]);
// Whether the element (or an element nested in it) is a UUID equal to `uuid` (128-bit form).
bool containsUuid(const U8* element, size_t length, const U8 uuid[16]);

inline U16 read16(const U8* data)
{
    return static_cast<U16>(data[0] << 8 | data[1]);
}

void putHeader(Bytes& out, U8 type, U32 size);
void putUint16(Bytes& out, U16 value);
void putUint32Element(Bytes& out, U32 value);

// One record: its attributes by ascending id, each value one element.
struct Attribute {
    U16 id;
    Bytes value;
};
using Record = std::vector<Attribute>;

// A data-element sequence of attribute id and value pairs; false unless it is one.
bool parseAttributeList(const U8* data, size_t length, Record& record);
// The record's attributes within the id ranges as one such sequence.
Bytes attributeList(const Record& record, const std::vector<std::pair<U16, U16>>& ranges);
const Attribute* findAttribute(const Record& record, U16 id);
U32 handleOf(const Record& record);

// The element that follows the 16-bit UUID `uuid` in the same sequence, anywhere inside the
// sequence `value` (the channel after RFCOMM in a protocol descriptor list): its offset and size.
bool elementAfterUuid(const U8* value, size_t length, U16 uuid, size_t& offset, size_t& size);

// A server's answer to one request PDU over its records.
Bytes serve(const std::vector<Record>& records, const U8* pdu, size_t length);

// The attribute values found in an answer's attribute bytes so far.
enum class Walk { Complete, Truncated, Malformed };
struct FoundAttribute {
    U16 id;
    size_t valueOffset;
    size_t valueLength;
};
// `lists`: the attribute lists of a service search attribute answer (a sequence of records),
// else the one attribute list of a service attribute answer.
Walk walkAnswer(const U8* data, size_t length, bool lists, std::vector<FoundAttribute>& found);

} // namespace stackkit::sdp

namespace stackkit::sdp {

// The phones' servers (sdp_server.cpp): the phone records the request and answers it after its
// delay; false when it stays silent.
bool phoneAnswer(const U8 addr[6], const Bytes& request, Bytes& response);
U32 phoneAnswerDelay(const U8 addr[6]);
void setPhoneKeepAlive(const U8 addr[6], bool keepAlive);
void resetPhoneServers();
// A record a profile of the phone publishes itself (whether or not the phone is simulated above
// the HCI); answers its handle. Removes it again.
U32 addPhoneRecord(const U8 addr[6], Record record);
void removePhoneRecord(const U8 addr[6], U32 handle);

// The head unit's database (sdp_records.cpp), as its server answers from it.
std::vector<Record> localRecords();
void resetLocalRecords();

// The kit's client (sdp_client.cpp): the link to the device has gone, its queries fail.
void clientLinkDown(const void* remDev);
void resetClient();

} // namespace stackkit::sdp
