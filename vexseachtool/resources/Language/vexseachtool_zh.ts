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
<context>
    <name>QVexSettingDialog</name>
    <message>
        <source>Failed to read the device parameters</source>
        <translation>读取设备参数失败</translation>
    </message>
</context>
<context>
    <name>QVexDHCPDialog</name>
    <message>
        <source>QVexDHCPDialog</source>
        <translation>DHCP设置</translation>
    </message>
    <message>
        <source>DHCP Set</source>
        <translation>DHCP设置</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modified DHCP successfully</source>
        <translation>修改DHCP成功</translation>
    </message>
    <message>
        <source>Modified DHCP failure</source>
        <translation>修改DHCP失败</translation>
    </message>
</context>
<context>
    <name>QVexIPAdaptiveDialog</name>
    <message>
        <source>QVexIPAdaptiveDialog</source>
        <translation>IP自适应设置</translation>
    </message>
    <message>
        <source>IP adaptive Set</source>
        <translation>IP自适应设置</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modify IP adaptive success</source>
        <translation>修改IP自适应成功</translation>
    </message>
    <message>
        <source>Modify IP adaptive failure</source>
        <translation>修改IP自适应失败</translation>
    </message>
</context>
<context>
    <name>QVexPTZDialog</name>
    <message>
        <source>QVexPTZDialog</source>
        <translation>云台设置</translation>
    </message>
    <message>
        <source>PTZ Set</source>
        <translation>云台设置</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>set PTZ settings successfully</source>
        <translation>设置云台成功</translation>
    </message>
    <message>
        <source>Failed to set PTZ settings</source>
        <translation>设置云台失败</translation>
    </message>
</context>
<context>
    <name>QVexTipWindowDialog</name>
    <message>
        <source>QVexTipWindowDialog</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>VSearch</source>
        <translation>VSearch</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>please select some devices first</source>
        <translation>请先选择设备</translation>
    </message>
</context>
</TS>
