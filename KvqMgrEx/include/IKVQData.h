// A typed, reference-counted result of a services-client task.
#pragma once

class IKVQData {
public:
    // 5 text, 16 attribution, 17 uninstall reasons, 18 storage credentials,
    // 19 recording pages, 20 started recording.
    virtual int GetDataType() = 0;
    virtual void* GetDataInterface() = 0;
    virtual void Release() = 0;
    virtual int AddRef() = 0;

protected:
    virtual ~IKVQData() = default;
};

class IKVQMssage {
public:
    virtual const char* GetText() = 0;

protected:
    ~IKVQMssage() = default;
};
