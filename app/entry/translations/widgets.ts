<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CMainWidget</name>
    <message>
        <source>Tvr files(*.TVR);;All files (*.*)</source>
        <translation>扫描记录文件(*.TVR);;所有文件 (*.*)</translation>
    </message>
</context>
</TS>
