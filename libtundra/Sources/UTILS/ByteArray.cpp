// A growable byte buffer with a zero behind its content.

#include "libtundra/Sources/UTILS/ByteArray.h"

#include "libtundra/Sources/LOG/iAP2Log.h"

#include <cstring>
#include <new>

namespace IAP2 {

namespace {

// Buffers above this size are given back by clear() instead of being kept for reuse.
constexpr int kKeptBufferSize = 1024;

char* emptyBuffer()
{
    return new char[1]{0};
}

} // namespace

ByteArray::ByteArray() : mpByteArray(emptyBuffer()), mAllocSize(1), mUsedSize(0) {}

ByteArray::ByteArray(char* pStr, int len) : ByteArray()
{
    if (pStr == nullptr || len <= 0) {
        IAP2_LOGE("ERROR : append() pStr[%p], len[%d]", static_cast<void*>(pStr), len);
        return;
    }
    append(pStr, len);
}

ByteArray::ByteArray(const ByteArray& other) : mpByteArray(nullptr), mAllocSize(0), mUsedSize(0)
{
    copyFrom(other);
}

ByteArray::ByteArray(ByteArray&& other) noexcept
    : mpByteArray(other.mpByteArray), mAllocSize(other.mAllocSize), mUsedSize(other.mUsedSize)
{
    other.mpByteArray = nullptr;
    other.mAllocSize = 0;
    other.mUsedSize = 0;
}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept
{
    if (this != &other) {
        delete[] mpByteArray;
        mpByteArray = other.mpByteArray;
        mAllocSize = other.mAllocSize;
        mUsedSize = other.mUsedSize;
        other.mpByteArray = nullptr;
        other.mAllocSize = 0;
        other.mUsedSize = 0;
    }
    return *this;
}

ByteArray& ByteArray::operator=(const ByteArray& other)
{
    if (this != &other) {
        if (other.mpByteArray == nullptr) {
            IAP2_LOGE("ERROR : pByteArray is NULL");
        } else {
            copyFrom(other);
        }
    }
    return *this;
}

ByteArray& ByteArray::operator=(ByteArray& other)
{
    return operator=(static_cast<const ByteArray&>(other));
}

ByteArray::~ByteArray()
{
    if (mpByteArray == nullptr) {
        IAP2_LOGE("ERROR : mpByteArray is NULL");
        return;
    }
    delete[] mpByteArray;
}

void ByteArray::copyFrom(const ByteArray& other)
{
    if (other.mpByteArray == nullptr) {
        IAP2_LOGE("ERROR : pByteArray is NULL");
        return;
    }
    char* copy = new (std::nothrow) char[static_cast<std::size_t>(other.mUsedSize) + 1];
    if (copy == nullptr) {
        IAP2_LOG_FAILURE("ByteArray", "std::bad_alloc");
        return;
    }
    std::memcpy(copy, other.mpByteArray, static_cast<std::size_t>(other.mUsedSize) + 1);
    delete[] mpByteArray;
    mpByteArray = copy;
    mAllocSize = other.mUsedSize + 1;
    mUsedSize = other.mUsedSize;
}

void ByteArray::clear()
{
    if (mpByteArray == nullptr) {
        IAP2_LOGE("ERROR : mpByteArray is NULL");
        return;
    }
    if (mAllocSize > kKeptBufferSize) {
        char* small = new (std::nothrow) char[1]{0};
        if (small != nullptr) {
            delete[] mpByteArray;
            mpByteArray = small;
            mAllocSize = 1;
        }
    }
    mUsedSize = 0;
    mpByteArray[0] = 0;
}

int ByteArray::length() const
{
    return mUsedSize;
}

int ByteArray::getUsedSize() const
{
    return mUsedSize;
}

char* ByteArray::data()
{
    if (mpByteArray == nullptr) {
        IAP2_LOGE("ERROR : pByteArray is NULL");
    }
    return mpByteArray;
}

const char* ByteArray::constData() const
{
    if (mpByteArray == nullptr) {
        IAP2_LOGE("ERROR : pByteArray is NULL");
    }
    return mpByteArray;
}

ByteArray& ByteArray::append(char* pStr, int len)
{
    if (pStr == nullptr || len <= 0) {
        IAP2_LOGE("WARNING : append() pStr[%p], len[%d]", static_cast<void*>(pStr), len);
        return *this;
    }
    if (mpByteArray == nullptr) {
        IAP2_LOGE("ERROR : mpByteArray is NULL");
        return *this;
    }
    if (mAllocSize - mUsedSize > len) {
        std::memcpy(mpByteArray + mUsedSize, pStr, static_cast<std::size_t>(len));
        mUsedSize += len;
        mpByteArray[mUsedSize] = 0;
        return *this;
    }
    const int newLength = mUsedSize + len;
    char* grown = new (std::nothrow) char[static_cast<std::size_t>(newLength) + 1];
    if (grown == nullptr) {
        IAP2_LOG_FAILURE("append", "std::bad_alloc");
        return *this;
    }
    std::memcpy(grown, mpByteArray, static_cast<std::size_t>(mUsedSize));
    std::memcpy(grown + mUsedSize, pStr, static_cast<std::size_t>(len));
    grown[newLength] = 0;
    delete[] mpByteArray;
    mpByteArray = grown;
    mAllocSize = newLength + 1;
    mUsedSize = newLength;
    return *this;
}

ByteArray& ByteArray::append(char* pStr)
{
    if (pStr == nullptr) {
        IAP2_LOGW("WARNING : append() pStr is NULL");
        return *this;
    }
    if (mpByteArray == nullptr) {
        IAP2_LOGE("ERROR : mpByteArray is NULL");
        return *this;
    }
    const std::size_t len = std::strlen(pStr);
    if (len == 0) {
        IAP2_LOGW("WARNING : len is 0");
        return *this;
    }
    return append(pStr, static_cast<int>(len));
}

ByteArray& ByteArray::append(char c)
{
    return append(&c, 1);
}

ByteArray& ByteArray::append(ByteArray& other)
{
    return append(other.data(), other.length());
}

void ByteArray::resize(int size)
{
    if (mpByteArray == nullptr) {
        IAP2_LOG_FAILURE("resize", "mpByteArray is NULL");
        return;
    }
    if (size > mUsedSize) {
        char* grown = new (std::nothrow) char[static_cast<std::size_t>(size) + 1];
        if (grown == nullptr) {
            IAP2_LOG_FAILURE("resize", "std::bad_alloc");
            // The next growing operation then allocates anew.
            mAllocSize = 0;
            return;
        }
        std::memcpy(grown, mpByteArray, static_cast<std::size_t>(mUsedSize));
        grown[size] = 0;
        delete[] mpByteArray;
        mpByteArray = grown;
        mAllocSize = size + 1;
        mUsedSize = size;
    } else if (size >= 0 && size < mAllocSize) {
        mpByteArray[size] = 0;
        mUsedSize = size;
    }
}

void ByteArray::reserve(int size)
{
    if (mpByteArray == nullptr) {
        IAP2_LOG_FAILURE("reserve", "mpByteArray is NULL");
        return;
    }
    if (size <= mAllocSize) {
        IAP2_LOG_FAILURE("reserve", "size error");
        return;
    }
    if (mUsedSize < 0) {
        IAP2_LOG_FAILURE("reserve", "mUsedSize < 0");
        return;
    }
    char* grown = new (std::nothrow) char[static_cast<std::size_t>(size) + 1];
    if (grown == nullptr) {
        IAP2_LOG_FAILURE("reserve", "std::bad_alloc");
        return;
    }
    std::memcpy(grown, mpByteArray, static_cast<std::size_t>(mUsedSize));
    grown[mUsedSize] = 0;
    delete[] mpByteArray;
    mpByteArray = grown;
    mAllocSize = size + 1;
}

ByteArray ByteArray::mid(int pos, int len) const
{
    ByteArray result;
    if (mpByteArray == nullptr) {
        IAP2_LOG_FAILURE("mid", "mpByteArray is NULL");
        return result;
    }
    if (pos >= mAllocSize) {
        IAP2_LOG_FAILURE("mid", "pos >= mAllocSize");
        return result;
    }
    if (pos < 0) {
        IAP2_LOG_FAILURE("mid", "pos < 0");
        return result;
    }
    const int count = (len == -1 || pos > mUsedSize - len) ? mUsedSize - pos : len;
    result.append(mpByteArray + pos, count);
    return result;
}

ByteArray ByteArray::mid(int pos) const
{
    return mid(pos, -1);
}

} // namespace IAP2
