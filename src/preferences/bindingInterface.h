#pragma once
// Something that ties a source object to a target object.

class QObject;

class bindingInterface {
public:
    virtual ~bindingInterface() = default;
    virtual void bind(QObject* source, QObject* target) = 0;
};
