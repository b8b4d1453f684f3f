<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QAffirmDialog</name>
    <message>
        <source>TIP</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QDeviceList</name>
    <message>
        <source>Device Online</source>
        <translation>设备在线</translation>
    </message>
    <message>
        <source>Device Offline</source>
        <translation>设备离线</translation>
    </message>
</context>
<context>
    <name>QVexAbout</name>
    <message>
        <source>QVexAbout</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>verssion</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Verssion: </source>
        <translation>版本: </translation>
    </message>
    <message>
        <source>Release date: </source>
        <translation>发布日期: </translation>
    </message>
</context>
<context>
    <name>QVexTipDialog</name>
    <message>
        <source>TIP</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source> The window automatically closes)</source>
        <translation> 窗口将自动关闭)</translation>
    </message>
</context>
</TS>
