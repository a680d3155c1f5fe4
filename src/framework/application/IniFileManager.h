#pragma once
// The settings store: open settings documents (XML property lists, see XNode.h) with typed
// access by dotted keys below the document's key prefix. Documents are written only when
// changed, at Save, at Close with saving, and at CloseAll. UI thread only; no lock.

#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>

namespace VX
{

// Non-zero for an open document; handles are never handed out twice.
using IniFileHandle = std::uint32_t;

class IIniFileManager
{
public:
    // Besides 0 for success.
    static constexpr VXRESULT ResultFailed = -1;     // missing key, wrong kind, bad index, write failed
    static constexpr VXRESULT ResultNoDocument = -3; // the handle names no open document

    virtual ~IIniFileManager() = default;

    virtual VXRESULT Initialize(const String& text) = 0;
    // Newest first: each document is written when changed (failures ignored) and closed.
    virtual VXRESULT CloseAll() = 0;
    // The same path (byte for byte) gives the handle of the open document. A missing or broken
    // file opens as a new document holding only "Application" = applicationName; a broken one
    // is moved aside as PATH.damaged before the first write, and when that fails it is never
    // written over. What an interrupted save left beside the file is removed.
    virtual VXRESULT Open(const String& path, const String& keyPrefix, const String& applicationName,
                          IniFileHandle& handle) = 0;
    virtual VXRESULT Save(IniFileHandle handle) = 0;
    virtual bool KeyExists(IniFileHandle handle, const String& key) = 0;
    // Closes also when saving failed; the result is then the failure.
    virtual VXRESULT Close(IniFileHandle handle, bool save) = 0;
    virtual VXRESULT GetInt(IniFileHandle handle, const String& key, std::int32_t defaultValue,
                            std::int32_t& value) = 0;
    virtual VXRESULT SetInt(IniFileHandle handle, const String& key, std::int32_t value) = 0;
    virtual VXRESULT GetString(IniFileHandle handle, const String& key, const String& defaultValue,
                               String& value) = 0;
    virtual VXRESULT SetString(IniFileHandle handle, const String& key, const String& text) = 0;
    virtual VXRESULT GetChildCount(IniFileHandle handle, const String& key, std::int32_t& count) = 0;
    virtual VXRESULT GetChildString(IniFileHandle handle, const String& key, std::int32_t index, String& text) = 0;
    virtual VXRESULT GetArrayCount(IniFileHandle handle, const String& key, std::int32_t& count) = 0;
    virtual VXRESULT SetArrayCount(IniFileHandle handle, const String& key, std::int32_t count) = 0;
    virtual VXRESULT GetArrayString(IniFileHandle handle, const String& key, std::int32_t index, String& text) = 0;
    virtual VXRESULT SetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                    const String& text) = 0;
    virtual VXRESULT RemoveArrayItem(IniFileHandle handle, const String& key, std::int32_t index) = 0;
};

// The store's working part; LIniFileManager hands every call to one.
class CIniFileManagerProxy : public IIniFileManager
{
public:
    CIniFileManagerProxy();
    // Open documents are freed unsaved.
    ~CIniFileManagerProxy() override;
    CIniFileManagerProxy(const CIniFileManagerProxy&) = delete;
    CIniFileManagerProxy& operator=(const CIniFileManagerProxy&) = delete;

    VXRESULT Initialize(const String& text) override;
    VXRESULT CloseAll() override;
    VXRESULT Open(const String& path, const String& keyPrefix, const String& applicationName,
                  IniFileHandle& handle) override;
    VXRESULT Save(IniFileHandle handle) override;
    bool KeyExists(IniFileHandle handle, const String& key) override;
    VXRESULT Close(IniFileHandle handle, bool save) override;
    VXRESULT GetInt(IniFileHandle handle, const String& key, std::int32_t defaultValue, std::int32_t& value) override;
    VXRESULT SetInt(IniFileHandle handle, const String& key, std::int32_t value) override;
    VXRESULT GetString(IniFileHandle handle, const String& key, const String& defaultValue, String& value) override;
    VXRESULT SetString(IniFileHandle handle, const String& key, const String& text) override;
    VXRESULT GetChildCount(IniFileHandle handle, const String& key, std::int32_t& count) override;
    VXRESULT GetChildString(IniFileHandle handle, const String& key, std::int32_t index, String& text) override;
    VXRESULT GetArrayCount(IniFileHandle handle, const String& key, std::int32_t& count) override;
    VXRESULT SetArrayCount(IniFileHandle handle, const String& key, std::int32_t count) override;
    VXRESULT GetArrayString(IniFileHandle handle, const String& key, std::int32_t index, String& text) override;
    VXRESULT SetArrayString(IniFileHandle handle, const String& key, std::int32_t index, const String& text) override;
    VXRESULT RemoveArrayItem(IniFileHandle handle, const String& key, std::int32_t index) override;

    struct MemberData;

private:
    std::unique_ptr<MemberData> m_data;
};

class LIniFileManager : public IIniFileManager, public virtual LRefCountedObject
{
public:
    LIniFileManager();
    ~LIniFileManager() override;

    VXRESULT Initialize(const String& text) override;
    VXRESULT CloseAll() override;
    VXRESULT Open(const String& path, const String& keyPrefix, const String& applicationName,
                  IniFileHandle& handle) override;
    VXRESULT Save(IniFileHandle handle) override;
    bool KeyExists(IniFileHandle handle, const String& key) override;
    VXRESULT Close(IniFileHandle handle, bool save) override;
    VXRESULT GetInt(IniFileHandle handle, const String& key, std::int32_t defaultValue, std::int32_t& value) override;
    VXRESULT SetInt(IniFileHandle handle, const String& key, std::int32_t value) override;
    VXRESULT GetString(IniFileHandle handle, const String& key, const String& defaultValue, String& value) override;
    VXRESULT SetString(IniFileHandle handle, const String& key, const String& text) override;
    VXRESULT GetChildCount(IniFileHandle handle, const String& key, std::int32_t& count) override;
    VXRESULT GetChildString(IniFileHandle handle, const String& key, std::int32_t index, String& text) override;
    VXRESULT GetArrayCount(IniFileHandle handle, const String& key, std::int32_t& count) override;
    VXRESULT SetArrayCount(IniFileHandle handle, const String& key, std::int32_t count) override;
    VXRESULT GetArrayString(IniFileHandle handle, const String& key, std::int32_t index, String& text) override;
    VXRESULT SetArrayString(IniFileHandle handle, const String& key, std::int32_t index, const String& text) override;
    VXRESULT RemoveArrayItem(IniFileHandle handle, const String& key, std::int32_t index) override;

private:
    std::unique_ptr<CIniFileManagerProxy> m_proxy;
};

} // namespace VX
