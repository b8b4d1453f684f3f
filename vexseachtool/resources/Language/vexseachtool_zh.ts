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
<context>
    <name>QVexP2PCodeDialog</name>
    <message>
        <source>QVexP2PCodeDialog</source>
        <translation>P2P码</translation>
    </message>
    <message>
        <source>P2P</source>
        <translation>P2P</translation>
    </message>
    <message>
        <source>ID:</source>
        <translation>ID:</translation>
    </message>
    <message>
        <source>P2PID:</source>
        <translation>P2PID:</translation>
    </message>
    <message>
        <source>QR Code:</source>
        <translation>二维码:</translation>
    </message>
</context>
<context>
    <name>QVexDebugDialog</name>
    <message>
        <source>QVexDebugDialog</source>
        <translation>调试</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>类型:</translation>
    </message>
    <message>
        <source>VXP</source>
        <translation>VXP</translation>
    </message>
    <message>
        <source>Shell</source>
        <translation>Shell</translation>
    </message>
    <message>
        <source>Command:</source>
        <translation>命令:</translation>
    </message>
    <message>
        <source>return key:</source>
        <translation>返回值:</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>调试</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>QVexAlarmTestDialog</name>
    <message>
        <source>QVexAlarmTestDialog</source>
        <translation>报警测试</translation>
    </message>
    <message>
        <source>Alarm test</source>
        <translation>报警测试</translation>
    </message>
    <message>
        <source>Alarm type:</source>
        <translation>报警类型:</translation>
    </message>
    <message>
        <source>Motion</source>
        <translation>移动侦测</translation>
    </message>
    <message>
        <source>Vgline</source>
        <translation>越界侦测</translation>
    </message>
    <message>
        <source>Vgrect</source>
        <translation>区域入侵</translation>
    </message>
    <message>
        <source>Human</source>
        <translation>人形侦测</translation>
    </message>
    <message>
        <source>Video loss</source>
        <translation>视频丢失</translation>
    </message>
    <message>
        <source>Video mask</source>
        <translation>视频遮挡</translation>
    </message>
    <message>
        <source>Disk error</source>
        <translation>磁盘错误</translation>
    </message>
    <message>
        <source>Cable disc</source>
        <translation>网线断开</translation>
    </message>
    <message>
        <source>IP conflict</source>
        <translation>IP冲突</translation>
    </message>
    <message>
        <source>Simulate</source>
        <translation>模拟</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Alarm simulation sent</source>
        <translation>报警模拟已发送</translation>
    </message>
    <message>
        <source>Alarm simulation failed</source>
        <translation>报警模拟失败</translation>
    </message>
</context>
</TS>
